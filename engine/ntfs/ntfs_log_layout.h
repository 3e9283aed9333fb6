#pragma once
// The $LogFile pages the restart patch touches (byte offsets, little-endian).
#include <cstddef>
#include <cstdint>

namespace ntfs::logfile {
constexpr std::size_t kPageBytes = 0x1000;
constexpr std::size_t kRestartPage1 = 0;
constexpr std::size_t kRestartPage2 = 0x1000;
constexpr std::size_t kBufferPage1 = 0x2000;
constexpr std::size_t kBufferPage2 = 0x3000;
constexpr std::size_t kPatchedBytes = 0x4000;  // the log must reach past the second buffer page

// Restart page.
constexpr std::size_t kRestartAreaOffset = 0x18;  // u16, restart area within the page
// Restart area.
constexpr std::size_t kCurrentLsn = 0;            // u64
constexpr std::size_t kClientArrayOffset = 0x16;  // u16, from the restart area
constexpr std::size_t kLastLsnDataLength = 0x20;  // u32
constexpr std::size_t kRestartAreaBytes = 0x24;
// Client record.
constexpr std::size_t kOldestLsn = 0;          // u64
constexpr std::size_t kClientRestartLsn = 8;   // u64
constexpr std::size_t kClientRecordBytes = 16; // the part the patch touches
// Buffer page.
constexpr std::size_t kLastEndLsn = 0x20;  // u64
// Log record header.
constexpr std::size_t kClientDataLength = 0x18;  // u32
constexpr std::size_t kRecordHeaderBytes = 0x1C; // the part the patch reads
// A record's place in its page: (lsn * kLsnScale) & kPageOffsetMask.
constexpr std::uint64_t kLsnScale = 8;
constexpr std::uint64_t kPageOffsetMask = 0xFFF;
}  // namespace ntfs::logfile
