/*
 * Supplies the FAT32 side of a folder-by-folder clone, where the root directory is an ordinary
 * cluster chain and the reserved area also holds FSInfo and a backup boot sector. LoadSourceLayout
 * finds the source root that ReadRootDirectory follows. FilterRoot then settles where the new root
 * lies and how long it is, which WriteRootDirectory depends on. WriteBootArea takes its free-space
 * figures from the destination FAT and nextCluster, so it must come after the clusters have been
 * allocated.
 */
#include "engine/fat/fat_folders_clone.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/byte_order.h"
#include "engine/volume/boot_record.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/fat/fat_dir_layout.h"
#include "engine/fat/fat_entry_group.h"
#include "engine/fat/fat_fs_info_layout.h"
#include "engine/volume/volume_kind.h"

namespace {

// Our FSInfo: the signatures, and the free count and next free cluster as the packing
// left them, so that the system need not scan the FAT at its first mount. What the
// source kept elsewhere in a valid sector stays.
void WriteFsInfo(std::span<std::uint8_t> info, std::uint32_t freeClusters, std::uint32_t nextFree) {
  // The lead signature alone decides whether the old contents are kept; without it the sector is
  // zeroed whole before the fields go in.
  if (le32(info, fsinfo::kLeadSignature) != fsinfo::kLeadValue) std::fill(info.begin(), info.end(), std::uint8_t{0});
  put32(info, fsinfo::kLeadSignature, fsinfo::kLeadValue);
  put32(info, fsinfo::kStructSignature, fsinfo::kStructValue);
  put32(info, fsinfo::kFreeCount, freeClusters);
  put32(info, fsinfo::kNextFree, nextFree);
  put32(info, fsinfo::kTrailSignature, fsinfo::kTrailValue);
}

}  // namespace

std::uint32_t clFat32DriveFoldersClone::LoadSourceLayout() {
  clCloneDiskDriveRead& source = *process->source;
  if (IdentifyBootSector(source.bootSector) != FS_FAT32) return CLONE_BAD_ARGUMENT;
  FatBootFacts facts;
  const std::uint32_t loaded = LoadFat32Geometry(source.bootSector, source.geometry, &facts);
  if (loaded != CLONE_OK) return loaded;
  // The destination keeps the reserved area's size, and its FSInfo needs sector 1.
  if (facts.rootCluster < 2 || source.geometry.reservedSectors < 2) return CLONE_BAD_ARGUMENT;
  source.maxCluster = SourceMaxCluster(facts.maxCluster);
  sourceRootCluster = facts.rootCluster;
  return CLONE_OK;
}

bool clFat32DriveFoldersClone::PlanDestination(VolumeGeometry& geometry) { return PlanFat32Geometry(geometry); }

bool clFat32DriveFoldersClone::FillBootRecord(std::span<std::uint8_t> sector) {
  // Clusters 0 and 1 hold no data, so the record names cluster 2 at the lowest, even while
  // rootCluster is still unset.
  return FillFat32BootRecord(process->destination->geometry, sector, std::max<std::uint32_t>(rootCluster, 2));
}

std::uint32_t clFat32DriveFoldersClone::BadFatHead() {
  const std::span<const std::uint8_t> head = sourceFat.Bytes();
  // Eight bytes are the first two FAT32 entries, which belong to no cluster; a shorter table is
  // reported at its own length.
  process->Report("FAT32", head.data(), static_cast<std::uint32_t>(std::min<std::size_t>(8, head.size())));
  return CLONE_FORMAT_ERROR;
}

std::uint32_t clFat32DriveFoldersClone::FirstCluster(Group group) {
  const std::span<const std::uint8_t> entry = FatShortEntry(group);
  // The number is split over two 16-bit fields: high 0x0001 and low 0x0005 give 0x00010005,
  // cluster 65541.
  return (std::uint32_t{le16(entry, fatdir::kFirstClusterHigh)} << 16) | le16(entry, fatdir::kFirstClusterLow);
}

bool clFat32DriveFoldersClone::ReadRootDirectory(Directory& out) {
  try {
    directoriesSeen.insert(sourceRootCluster);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return ReadDirectoryAt(sourceRootCluster, out);
}

bool clFat32DriveFoldersClone::NewRootBuffer(std::uint64_t sourceSize, Directory& out) {
  return NewDirectoryBuffer(sourceSize, out);
}

FatFilterOutcome clFat32DriveFoldersClone::FilterRoot(std::size_t pathEnd, std::span<const std::uint8_t> root,
                                                      std::span<std::uint8_t> out) {
  const FatFilterOutcome filtered = clCustomFatDriveFoldersClone::FilterRoot(pathEnd, root, out);
  if (filtered.result != CLONE_OK) return filtered;
  const std::uint32_t clusterBytes = DestinationClusterBytes();
  // Rounds up without adding to the length, so the sum cannot overflow: 5000 bytes in 4096-byte
  // clusters take 1 + 1 = 2. An empty root still gets one cluster, since a FAT32 volume must have
  // a root chain.
  rootClusters = std::max<std::uint32_t>(1, filtered.length / clusterBytes + (filtered.length % clusterBytes != 0));
  // WriteRootDirectory writes rootClusters clusters from this number on, so it is taken before
  // AllocateClusters claims them.
  rootCluster = nextCluster;
  if (!AllocateClusters(rootClusters)) return {CLONE_WRITE_ERROR, filtered.length};
  return filtered;
}

std::uint32_t clFat32DriveFoldersClone::WriteRootDirectory(std::span<const std::uint8_t> root) {
  if (!process->WriteDestinationClusters(rootCluster, root, rootClusters, process->step)) {
    return Failed(CLONE_WRITE_ERROR);
  }
  return CLONE_OK;
}

std::uint32_t clFat32DriveFoldersClone::WriteBootArea() {
  std::span<std::uint8_t> area;
  const std::uint32_t prepared = PrepareBootArea(bootsec::kFat32Drive, bootsec::kFat32Label, area);
  if (prepared != CLONE_OK) return prepared;
  const VolumeGeometry& d = process->destination->geometry;
  const std::size_t bps = d.bytesPerSector;
  const std::uint32_t infoAt = le16(area, bootsec::kFsInfoSector);
  // Sector 0 is the boot sector itself, and a number beyond the reserved area would index past it
  // into the FAT; in both cases no FSInfo is written.
  const bool hasInfo = infoAt != 0 && infoAt < d.reservedSectors;
  if (hasInfo) {
    // Clusters 2..lastCluster are the volume's; the walk packed everything it wrote
    // below nextCluster.
    const std::uint32_t used = destinationFat.CountUsed(2, lastCluster);
    // Clusters 2 to lastCluster number lastCluster - 1: with lastCluster 1001 and 400 used, 1000 -
    // 400 = 600 are free. The min keeps the subtraction from wrapping below zero.
    const std::uint32_t freeClusters = lastCluster - 1 - std::min(used, lastCluster - 1);
    const std::uint32_t nextFree = freeClusters != 0 && nextCluster <= lastCluster ? nextCluster : fsinfo::kUnknown;
    WriteFsInfo(area.subspan(infoAt * bps, bps), freeClusters, nextFree);
  }
  // The backup boot sector and the FSInfo behind it, as the system looks for them.
  const std::uint32_t backup = le16(area, bootsec::kBackupBoot);
  if (backup != 0 && backup < d.reservedSectors) {
    // The copies come after WriteFsInfo so that both FSInfo sectors agree. With the backup at
    // sector 6 and FSInfo at 1, the second FSInfo goes to sector 7; if that lies outside the
    // reserved area, the boot sector alone is backed up.
    std::memcpy(area.data() + backup * bps, area.data(), bps);
    if (hasInfo && backup + infoAt < d.reservedSectors) {
      std::memcpy(area.data() + (backup + infoAt) * bps, area.data() + infoAt * bps, bps);
    }
  }
  return FinishBootArea(area);
}
