#pragma once
// The records of the volume and mount-manager control requests (values little-endian,
// offsets as a 32-bit program sees them).
#include <cstddef>
#include <cstdint>

// MOUNTDEV_NAME: the volume's NT device name in UTF-16.
namespace mountdev_name {
constexpr std::size_t kNameLength = 0;  // u16, bytes of Name
constexpr std::size_t kName = 2;        // UTF-16LE, not terminated
constexpr std::size_t kAnswerBytes = 1028;
}  // namespace mountdev_name

// VOLUME_DISK_EXTENTS with its DISK_EXTENT entries.
namespace disk_extents {
constexpr std::size_t kNumberOfDiskExtents = 0;  // u32
constexpr std::size_t kFirstExtent = 8;
constexpr std::size_t kExtentBytes = 24;
constexpr std::size_t kDiskNumber = 0;      // u32, of an extent
constexpr std::size_t kStartingOffset = 8;  // i64, bytes
constexpr std::size_t kExtentLength = 16;   // i64, bytes
// The first request's buffer (header and one extent), and the room asked per extent
// when that was too small.
constexpr std::size_t kFirstRequestBytes = 32;
constexpr std::size_t kBytesPerExtentAsked = 32;
}  // namespace disk_extents

// PARTITION_INFORMATION.
namespace partition_info {
constexpr std::size_t kStartingOffset = 0;   // i64, bytes
constexpr std::size_t kPartitionLength = 8;  // i64, bytes
constexpr std::size_t kBytes = 32;
}  // namespace partition_info

// PARTITION_INFORMATION_EX.
namespace partition_info_ex {
constexpr std::size_t kPartitionStyle = 0;    // u32
constexpr std::size_t kStartingOffset = 8;    // i64, bytes
constexpr std::size_t kPartitionLength = 16;  // i64, bytes
constexpr std::size_t kBytes = 144;
}  // namespace partition_info_ex
