#pragma once
// Master and extended boot record layout (values little-endian).
#include <cstddef>
#include <cstdint>

namespace mbr {
constexpr std::size_t kBootCodeBytes = 440;     // bytes 0..439 belong to the boot code
constexpr std::size_t kDiskSignature = 440;     // u32, sector 0 only
constexpr std::size_t kFirstEntry = 446;        // four 16-byte entries follow
constexpr std::size_t kEntryCount = 4;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kTableBytes = kEntryCount * kEntryBytes;
constexpr std::size_t kSignature0 = 510;        // 0x55
constexpr std::size_t kSignature1 = 511;        // 0xAA
constexpr std::size_t kRecordBytes = 512;       // what a record needs, whatever the sector size

// Fields of one entry, relative to the entry.
constexpr std::size_t kBootIndicator = 0;       // u8, 0x80 active
constexpr std::size_t kStartChs = 1;            // 3 bytes
constexpr std::size_t kType = 4;                // u8
constexpr std::size_t kEndChs = 5;              // 3 bytes
constexpr std::size_t kStartLba = 8;            // u32
constexpr std::size_t kSectorCount = 12;        // u32

constexpr std::uint8_t kActive = 0x80;
constexpr std::uint8_t kTypeExtendedChs = 0x05;
constexpr std::uint8_t kTypeExtendedLba = 0x0F;
constexpr std::uint8_t kTypeProtective = 0xEE;
}  // namespace mbr
