#pragma once
// Results of the NTFS structure operations, and how the clone reports them.
#include <cstdint>

enum NtfsResult : std::uint32_t {
  NTFS_OK = 0,
  NTFS_NO_MEMORY = 2,   // also a size past what the engine will hold in memory
  NTFS_READ_FAILED = 3,
  NTFS_INVALID = 4,     // a structure check failed
  NTFS_NOT_FOUND = 5,   // not in range, not in use or not found
};

// The largest metadata buffer (attribute list, index allocation, bitmap) the engine
// holds: far above what real volumes need, far below what a 32-bit process can map.
inline constexpr std::uint64_t kMaxNtfsBufferBytes = 0x20000000;

// 0 -> 0, 2 -> 1002, 3 -> 1004, 4 and 5 -> 1006, anything else -> 1001.
std::uint32_t MapNtfsResult(std::uint32_t result);
// While a clone prepares, a structure that does not load leaves a source that cannot be
// read, whatever the reason: 0 -> 0, 2 -> 1002, anything else -> 1004.
std::uint32_t MapNtfsPrepareResult(std::uint32_t result);
