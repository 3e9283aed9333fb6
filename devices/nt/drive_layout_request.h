#pragma once
// The IOCTL_DISK_SET_DRIVE_LAYOUT input for an MBR disk: a DRIVE_LAYOUT_INFORMATION with
// one PARTITION_INFORMATION per 16-byte MBR entry.
#include <cstdint>
#include <span>
#include <vector>

// More entries than this are not a partition table (an MBR and a long chain of EBRs).
inline constexpr std::uint32_t kMaxLayoutEntries = 1024;

// Four empty entries with the signature, each to be rewritten.
std::vector<std::uint8_t> BuildClearLayoutRequest(std::uint32_t signature);
// The entries in order: an unused entry (count 0) all zero but rewritten; every other with
// its offset and length in bytes, hidden sectors = start, its type and rewritten; extended
// entries unnumbered and unrecognised, the others numbered 1, 2 ... in entry order,
// recognised, and active when their boot indicator is 0x80. Empty when entries holds
// fewer than count entries, count is 0 or above kMaxLayoutEntries, or bytesPerSector is 0.
std::vector<std::uint8_t> BuildDriveLayoutRequest(std::uint32_t signature, std::span<const std::uint8_t> entries,
                                                  std::uint32_t count, std::uint32_t bytesPerSector);
