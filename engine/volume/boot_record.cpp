/*
 * Writes planned volume geometry over the layout fields of a boot sector, with one entry point per
 * file system. FAT12 and FAT16 share one routine, and FAT32 shares with them the range check and
 * the common fields; NTFS does its own. Each of these finishes its checks before the first write,
 * so a refusal leaves the buffer unchanged. The position on the disk and the BIOS drive number are
 * written separately by FillBootPlacement, which reports nothing back.
 */
#include "engine/volume/boot_record.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/fat/fat_geometry.h"
#include "engine/ntfs/ntfs_geometry.h"

namespace {

constexpr std::uint32_t kMax16 = 0xFFFF;

// The array type makes the compiler refuse a literal that is not eight characters long; its
// terminator is not copied.
void PutName(std::span<std::uint8_t> sector, std::size_t at, const char (&name)[bootsec::kTypeNameBytes + 1]) {
  std::memcpy(sector.data() + at, name, bootsec::kTypeNameBytes);
}

// The fields all FAT types share; false when one cannot hold the planned value.
bool CommonFatFieldsFit(const VolumeGeometry& g, std::span<std::uint8_t> sector) {
  if (sector.size() < bootsec::kMinBytes || g.bytesPerSector == 0 || g.bytesPerSector > kMax16) return false;
  const std::uint32_t perCluster = g.clusterBytes / g.bytesPerSector;
  // A cluster smaller than a sector divides to 0 and is refused here; 4096-byte clusters of
  // 512-byte sectors give 8.
  return perCluster >= 1 && perCluster <= kMaxSectorsPerCluster && g.reservedSectors <= kMax16;
}

void PutCommonFatFields(const VolumeGeometry& g, std::span<std::uint8_t> sector) {
  put16(sector, bootsec::kBytesPerSector, static_cast<std::uint16_t>(g.bytesPerSector));
  put16(sector, bootsec::kReservedSectors, static_cast<std::uint16_t>(g.reservedSectors));
  sector[bootsec::kSectorsPerCluster] = static_cast<std::uint8_t>(g.clusterBytes / g.bytesPerSector);
  sector[bootsec::kFatCount] = static_cast<std::uint8_t>(FatCount(g));
}

bool FillFat1216(const VolumeGeometry& g, std::span<std::uint8_t> sector,
                 const char (&name)[bootsec::kTypeNameBytes + 1]) {
  if (!CommonFatFieldsFit(g, sector)) return false;
  const std::uint32_t fatSectors = g.fatBytes / g.bytesPerSector;
  // FAT12/16 keep the FAT's length in a 16-bit field, where 65536 sectors would be stored as 0.
  if (fatSectors == 0 || fatSectors > kMax16) return false;
  // A volume past 2^32 sectors still gets a field it can hold; the plan counted its
  // clusters on the same figure.
  const std::uint64_t total = FatVolumeSectors(g);
  PutCommonFatFields(g, sector);
  // One field carries the count: 65535 still fits the 16-bit one, 65536 goes to the 32-bit one.
  // The other is zeroed so that no count from the sector's earlier contents survives beside it.
  if (total > kMax16) {
    put16(sector, bootsec::kTotalSectors16, 0);
    put32(sector, bootsec::kTotalSectors32, static_cast<std::uint32_t>(total));
  } else {
    put16(sector, bootsec::kTotalSectors16, static_cast<std::uint16_t>(total));
    put32(sector, bootsec::kTotalSectors32, 0);
  }
  // 16384 bytes of root directory give 512 entries; the cap keeps 65536 or more from wrapping in
  // the cast.
  put16(sector, bootsec::kRootEntries,
        static_cast<std::uint16_t>(std::min(g.rootDirBytes / bootsec::kDirEntryBytes, kMax16)));
  put16(sector, bootsec::kFatSectors16, static_cast<std::uint16_t>(fatSectors));
  sector[bootsec::kFat1216State] = 0;
  sector[bootsec::kFat1216ExtSig] = bootsec::kExtendedSignature;
  PutName(sector, bootsec::kFat1216TypeName, name);
  return true;
}

}  // namespace

bool FillFat12BootRecord(const VolumeGeometry& geometry, std::span<std::uint8_t> sector) {
  return FillFat1216(geometry, sector, "FAT12   ");
}

bool FillFat16BootRecord(const VolumeGeometry& geometry, std::span<std::uint8_t> sector) {
  return FillFat1216(geometry, sector, "FAT16   ");
}

bool FillFat32BootRecord(const VolumeGeometry& g, std::span<std::uint8_t> sector, std::uint32_t rootCluster) {
  if (!CommonFatFieldsFit(g, sector)) return false;
  const std::uint32_t fatSectors = g.fatBytes / g.bytesPerSector;
  if (fatSectors == 0) return false;
  PutCommonFatFields(g, sector);
  put16(sector, bootsec::kTotalSectors16, 0);
  put32(sector, bootsec::kTotalSectors32, static_cast<std::uint32_t>(FatVolumeSectors(g)));
  // A FAT32 root directory is a cluster chain starting at rootCluster, so it has no fixed entry
  // count.
  put16(sector, bootsec::kRootEntries, 0);
  put16(sector, bootsec::kFatSectors16, 0);
  put32(sector, bootsec::kFatSectors32, fatSectors);
  put16(sector, bootsec::kExtFlags, 0);
  put16(sector, bootsec::kVersion, 0);
  put32(sector, bootsec::kRootCluster, rootCluster);
  // FSInfo and the backup boot sector only where the reserved area has room for them.
  put16(sector, bootsec::kFsInfoSector, g.reservedSectors > bootsec::kFsInfoAt ? bootsec::kFsInfoAt : 0);
  // Reserved sectors count from 0, so sector 6 needs at least 7 of them; with 6, it would be the
  // start of the first FAT.
  put16(sector, bootsec::kBackupBoot, g.reservedSectors > bootsec::kBackupBootAt ? bootsec::kBackupBootAt : 0);
  std::memset(sector.data() + bootsec::kFat32Reserved, 0, bootsec::kFat32ReservedBytes);
  sector[bootsec::kFat32State] = 0;
  sector[bootsec::kFat32ExtSig] = bootsec::kExtendedSignature;
  PutName(sector, bootsec::kFat32TypeName, "FAT32   ");
  return true;
}

bool FillNtfsBootRecord(const VolumeGeometry& g, std::span<std::uint8_t> sector, std::uint64_t mftCluster,
                        std::uint64_t mftMirrorCluster) {
  if (sector.size() < bootsec::kMinBytes || g.bytesPerSector == 0 || g.bytesPerSector > kMax16) return false;
  const std::uint32_t perCluster = g.clusterBytes / g.bytesPerSector;
  if (perCluster == 0 || perCluster > kMaxSectorsPerCluster || g.totalSectors == 0) return false;
  put16(sector, bootsec::kBytesPerSector, static_cast<std::uint16_t>(g.bytesPerSector));
  sector[bootsec::kSectorsPerCluster] = static_cast<std::uint8_t>(perCluster);
  // NTFS leaves the partition's last sector, which holds the backup boot sector, out of this
  // count. The test for 0 above keeps the subtraction from wrapping.
  put64(sector, bootsec::kNtfsTotalSectors, g.totalSectors - 1);
  // A 1024-byte record in 4096-byte clusters is less than one cluster, so the field needs its
  // power-of-two form, -10.
  sector[bootsec::kMftRecordSize] = EncodeNtfsRecordSize(g.mftRecordBytes, g.clusterBytes);
  sector[bootsec::kIndexRecordSize] = EncodeNtfsRecordSize(g.indexRecordBytes, g.clusterBytes);
  if (mftCluster != 0) put64(sector, bootsec::kMftCluster, mftCluster);
  if (mftMirrorCluster != 0) put64(sector, bootsec::kMftMirrorCluster, mftMirrorCluster);
  return true;
}

void FillBootPlacement(const clCustomDriveWrite& destination, std::span<std::uint8_t> sector, std::size_t driveAt) {
  if (destination.heads == 0 || sector.size() < bootsec::kMinBytes) return;
  put32(sector, bootsec::kHiddenSectors, static_cast<std::uint32_t>(destination.partitionStart));
  put16(sector, bootsec::kHeads, destination.heads);
  // Offset 64 is the MFT record size on NTFS, so a caller with an NTFS sector has to pass 0 here.
  if (driveAt != 0 && driveAt < sector.size()) sector[driveAt] = destination.biosDrive;
}
