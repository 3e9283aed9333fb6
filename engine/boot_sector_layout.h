#pragma once
// Fields of a volume's first sector (byte offsets, little-endian) that the engine reads.
#include <cstddef>

namespace bootsec {
constexpr std::size_t kOemName = 3;           // 8 chars; "NTFS    " or "EXFAT   " on those volumes
constexpr std::size_t kFat1216State = 37;     // u8, FAT12/16: nonzero while the system has the volume dirty
constexpr std::size_t kFat1216TypeName = 54;  // 8 chars, "FAT12   " / "FAT16   "
constexpr std::size_t kFat32State = 65;       // u8, FAT32: as kFat1216State
constexpr std::size_t kFat32TypeName = 82;    // 8 chars, "FAT32   "
constexpr std::size_t kSignature = 510;       // 0x55 0xAA
constexpr std::size_t kTypeNameBytes = 8;
constexpr std::size_t kMinBytes = 512;        // a boot sector shorter than this holds no signature
}  // namespace bootsec
