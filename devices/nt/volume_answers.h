#pragma once
// What volumes answer to the mount-manager and volume requests. The answers come from
// drivers: every length and count is checked against the bytes that arrived.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct clDiskExtent {
  std::uint32_t diskNumber = 0;
  std::uint64_t startingOffset = 0;  // bytes
  std::uint64_t length = 0;          // bytes
};

// More extents than this are not believed.
inline constexpr std::uint32_t kMaxDiskExtents = 1024;

// The NT device name of a MOUNTDEV_NAME answer, in 8-bit text; none when the name is
// empty, of odd length, longer than what arrived, or holds a character that 8-bit text
// cannot carry.
std::optional<std::string> ReadMountdevName(std::span<const std::uint8_t> answer);
// The count a VOLUME_DISK_EXTENTS header announces; 0 when the header did not arrive.
std::uint32_t AnnouncedExtentCount(std::span<const std::uint8_t> answer);
// The extents that arrived whole, at most as many as announced; empty when the count is
// 0 or above kMaxDiskExtents.
std::vector<clDiskExtent> ReadDiskExtents(std::span<const std::uint8_t> answer);
