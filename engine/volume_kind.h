#pragma once
// File-system kind codes of a partition, as identified from its boot sector. The codes
// equal the matching MBR partition type bytes.
#include <cstdint>
#include <span>

enum FsKind : std::uint8_t {
  FS_NONE = 0,  // no boot signature: not formatted
  FS_FAT12 = 1,
  FS_FAT16 = 6,
  FS_NTFS = 7,
  FS_FAT32 = 12,
  FS_EXFAT = 13,
  FS_DYNAMIC = 66,
  FS_UNKNOWN = 255,
};

// The kind of the volume whose first sector this is. A sector shorter than 512 bytes
// cannot carry the signature and counts as FS_NONE.
std::uint8_t IdentifyBootSector(std::span<const std::uint8_t> sector);
