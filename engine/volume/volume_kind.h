#pragma once
// File-system kind codes of a partition, as identified from its boot sector. The codes
// equal the matching MBR partition type bytes.
#include <cstdint>
#include <span>

#include "disk/disk_sector.h"
#include "engine/plan/partition_entry.h"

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

// MBR type bytes that are identified without reading the partition.
inline constexpr std::uint8_t kTypeDynamicDisk = 0x42;
inline constexpr std::uint8_t kTypeUnreadable = 0xAF;

// The kind of the volume whose first sector this is. A sector shorter than 512 bytes
// cannot carry the signature and counts as FS_NONE.
std::uint8_t IdentifyBootSector(std::span<const std::uint8_t> sector);

// The name shown for a kind: "not formatted", "FAT12", ... and "Unknown" for any other code.
const char16_t* KindName(std::uint8_t kind);
// FAT and NTFS volumes are rebuilt from their used data; every other kind is copied raw.
bool IsRebuiltKind(std::uint8_t kind);

// Sets entry.fsKind: unused areas 0, dynamic-disk and 0xAF partitions by their type byte,
// any other partition from its first sector, read into `sector` (which must hold one of
// the disk's sectors; a read that fails or cannot be made gives 0).
void IdentifyEntry(PartitionEntry& entry, clSectorDisk* disk, std::span<std::uint8_t> sector);
