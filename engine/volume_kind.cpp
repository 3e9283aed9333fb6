/*
 * Tells a boot sector's file system by its 0x55 0xAA signature and then by eight-character names
 * at fixed offsets, the first match deciding.
 */
#include "engine/volume_kind.h"

#include <cstring>

#include "engine/boot_sector_layout.h"

namespace {
// Does no bounds check, so the caller must test the sector's length first; the terminator of the
// name is not compared.
bool HasName(std::span<const std::uint8_t> sector, std::size_t at, const char (&name)[bootsec::kTypeNameBytes + 1]) {
  return std::memcmp(sector.data() + at, name, bootsec::kTypeNameBytes) == 0;
}
}  // namespace

std::uint8_t IdentifyBootSector(std::span<const std::uint8_t> sector) {
  if (sector.size() < bootsec::kMinBytes) return FS_NONE;
  if (sector[bootsec::kSignature] != 0x55 || sector[bootsec::kSignature + 1] != 0xAA) return FS_NONE;
  // FAT names first: a FAT volume's OEM name may be anything, "NTFS    " included.
  if (HasName(sector, bootsec::kFat1216TypeName, "FAT16   ")) return FS_FAT16;
  if (HasName(sector, bootsec::kFat1216TypeName, "FAT12   ")) return FS_FAT12;
  if (HasName(sector, bootsec::kFat32TypeName, "FAT32   ")) return FS_FAT32;
  if (HasName(sector, bootsec::kOemName, "EXFAT   ")) return FS_EXFAT;
  if (HasName(sector, bootsec::kOemName, "NTFS    ")) return FS_NTFS;
  // The signature is there but none of the five names is, which FS_NONE would not tell.
  return FS_UNKNOWN;
}
