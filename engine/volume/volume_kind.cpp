/*
 * Names the file system of a partition from marks in its first sector. IdentifyEntry settles
 * unused areas and two special type bytes without the disk, then reads one sector and hands it to
 * IdentifyBootSector. The code it stores in the entry is of the kind that KindName and
 * IsRebuiltKind take.
 */
#include "engine/volume/volume_kind.h"

#include <cstring>

#include "engine/volume/boot_sector_layout.h"

namespace {
// Does no bounds check; the 512-byte test in IdentifyBootSector covers the highest offset used, 82
// plus 8 bytes.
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
  return FS_UNKNOWN;
}

const char16_t* KindName(std::uint8_t kind) {
  switch (kind) {
    case FS_NONE: return u"not formatted";
    case FS_FAT12: return u"FAT12";
    case FS_FAT16: return u"FAT16";
    case FS_NTFS: return u"NTFS";
    case FS_FAT32: return u"FAT32";
    case FS_EXFAT: return u"exFAT";
    default: return u"Unknown";
  }
}

bool IsRebuiltKind(std::uint8_t kind) {
  return kind == FS_FAT12 || kind == FS_FAT16 || kind == FS_FAT32 || kind == FS_NTFS;
}

void IdentifyEntry(PartitionEntry& entry, clSectorDisk* disk, std::span<std::uint8_t> sector) {
  // Set before the early returns, so a missing disk, a short buffer or a failed read leaves
  // FS_NONE and not an older kind.
  entry.fsKind = FS_NONE;
  if (entry.entryKind != EntryKind::Partition) return;
  if (entry.typeByte == kTypeDynamicDisk) {
    entry.fsKind = FS_DYNAMIC;
    return;
  }
  if (entry.typeByte == kTypeUnreadable) {
    entry.fsKind = FS_UNKNOWN;
    return;
  }
  if (disk == nullptr) return;
  const std::uint32_t bytes = disk->GetSectorSize();
  // A buffer smaller than the disk's sector would be overrun by the read.
  if (bytes == 0 || sector.size() < bytes) return;
  if (!disk->Read(entry.start, sector.data(), 1)) return;
  // The buffer may be longer than a sector, so only the bytes just read are examined.
  entry.fsKind = IdentifyBootSector(sector.first(bytes));
}
