// Boot-sector identification and the geometry loaders over arbitrary bytes, then the
// plans and boot-record fills over whatever loaded: nothing may read outside its span,
// divide by zero or wrap, and every accepted layout must lie inside its partition.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "engine/volume/boot_record.h"
#include "engine/copy/clone_result.h"
#include "engine/fat/fat_geometry.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/volume/volume_kind.h"

namespace {

// Two 64-bit values, from which the sector size and both partition lengths are taken; the boot
// sector follows them.
constexpr std::size_t kHeader = 16;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Clearing the lowest set bit leaves nothing only for a power of two: 8 & 7 is 0, but 12 & 11 is
// 8. Zero would pass that test, so it is excluded first.
bool PowerOfTwo(std::uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Holds an accepted FAT layout to the relations between its fields. It runs before PlanAndFill,
// which takes its cluster, reserved and root directory sizes from the same geometry.
void CheckFatLayout(const VolumeGeometry& g, const FatBootFacts& facts, bool fat32) {
  Require(g.dataSector < g.totalSectors);
  Require(g.fatBytes != 0 && g.fat1Sector >= 1 && g.fat1Sector == g.reservedSectors);
  // Zero means that there is no second FAT. Otherwise it follows the first directly: with the
  // first at sector 32 and 4096 bytes per FAT in 512-byte sectors, the second is at 40.
  Require(g.fat2Sector == 0 || g.fat2Sector == g.fat1Sector + g.fatBytes / g.bytesPerSector);
  Require(g.clusterBytes % g.bytesPerSector == 0 && PowerOfTwo(g.clusterBytes / g.bytesPerSector));
  Require(g.clusterBytes / g.bytesPerSector <= kMaxSectorsPerCluster);
  Require(g.rootDirBytes % g.bytesPerSector == 0);
  // The FAT32 root directory is an ordinary cluster chain, so it has no fixed area; FAT12 and
  // FAT16 need one.
  Require(fat32 ? g.rootDirBytes == 0 : g.rootDirBytes != 0);
  Require(g.ClusterToSector(g.firstCluster) == g.dataSector);
  Require(facts.maxCluster != 0);
  // FAT data clusters are numbered from 2, so 1 can never be a root directory; 0 means that none
  // was given.
  Require(facts.rootCluster == 0 || facts.rootCluster >= 2);
}

// Plans a destination of the loaded kind, fills a boot record and loads it back.
void PlanAndFill(const VolumeGeometry& source, int type, std::uint32_t bytesPerSector, std::uint64_t total,
                 std::span<const std::uint8_t> boot) {
  // Only the sizes chosen by the source are carried over. The FAT size and the sector positions
  // depend on the destination's length and are left to the planner.
  VolumeGeometry g;
  g.bytesPerSector = bytesPerSector;
  g.totalSectors = total;
  g.reservedSectors = source.reservedSectors;
  g.clusterBytes = source.clusterBytes;
  g.rootDirBytes = type == 32 ? 0 : source.rootDirBytes;
  const bool planned = type == 12 ? PlanFat12Geometry(g) : type == 16 ? PlanFat16Geometry(g) : PlanFat32Geometry(g);
  // A refusal is a valid outcome, since the destination's length is arbitrary and may not suit the
  // type.
  if (!planned) return;
  const std::uint64_t clusters = FatDataClusters(g);
  // The number of clusters is what tells the FAT types apart, so a plan outside its type's range
  // would be taken for another type.
  if (type == 12) Require(clusters >= 1 && clusters < kFat16MinClusters);
  if (type == 16) Require(clusters >= kFat16MinClusters && clusters < kFat32MinClusters);
  if (type == 32) Require(clusters >= kFat32MinClusters && clusters <= kFat32MaxClusters);
  // The source's boot sector serves as the template, cut or padded with zeros to one whole sector.
  std::vector<std::uint8_t> sector(boot.begin(), boot.end());
  sector.resize(bytesPerSector);
  const bool filled = type == 12   ? FillFat12BootRecord(g, sector)
                      : type == 16 ? FillFat16BootRecord(g, sector)
                                   : FillFat32BootRecord(g, sector, 2);
  Require(filled);
  // Only the sector size and the length are given, so the layout compared below has to come from
  // the filled boot record.
  VolumeGeometry back;
  back.bytesPerSector = bytesPerSector;
  back.totalSectors = total;
  const std::uint32_t loaded = type == 32 ? LoadFat32Geometry(sector, back) : LoadFat1216Geometry(sector, back);
  Require(loaded == CLONE_OK);
  Require(back.dataSector == g.dataSector && back.fatBytes == g.fatBytes && back.clusterBytes == g.clusterBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const std::span<const std::uint8_t> header(data, kHeader);
  // Bit 0 does not influence the source length, which is taken from bytes 3 to 7.
  const std::uint32_t bytesPerSector = (header[0] & 1) != 0 ? 4096 : 512;
  // Partition lengths up to 2^40 sectors for the source, any for the destination plan.
  const std::uint64_t total = le64(header, 0) >> 24;
  // The shift of 0 to 31 comes from the value's own low bits. It spreads the lengths over many
  // magnitudes: a shift of 31 gives a length below 2^33.
  const std::uint64_t destinationTotal = le64(header, 8) >> (header[8] & 31);
  // A copy of exactly the remaining bytes, so that short sectors are read at their true size.
  const std::vector<std::uint8_t> sector(data + kHeader, data + size);

  const std::uint8_t kind = IdentifyBootSector(sector);
  // Anything shorter than 512 bytes must not be identified as a file system.
  Require(kind == FS_NONE || sector.size() >= 512);
  (void)KindName(kind);

  VolumeGeometry g;
  g.bytesPerSector = bytesPerSector;
  g.totalSectors = total;
  FatBootFacts fat;
  if (LoadFat1216Geometry(sector, g, &fat) == CLONE_OK) {
    CheckFatLayout(g, fat, false);
    // The loader serves both FAT12 and FAT16, so the identified kind decides which of them is
    // planned.
    PlanAndFill(g, kind == FS_FAT12 ? 12 : 16, bytesPerSector, destinationTotal, sector);
  }
  // Each loader starts from a fresh geometry, so that no field set by the previous one can affect
  // its result.
  g = VolumeGeometry{};
  g.bytesPerSector = bytesPerSector;
  g.totalSectors = total;
  if (LoadFat32Geometry(sector, g, &fat) == CLONE_OK) {
    CheckFatLayout(g, fat, true);
    PlanAndFill(g, 32, bytesPerSector, destinationTotal, sector);
  }
  g = VolumeGeometry{};
  g.bytesPerSector = bytesPerSector;
  g.totalSectors = total;
  NtfsBootFacts ntfs;
  if (LoadNtfsGeometry(sector, g, &ntfs) == CLONE_OK) {
    Require(PowerOfTwo(g.mftRecordBytes) && g.mftRecordBytes >= kMinNtfsRecordBytes &&
            g.mftRecordBytes <= kMaxNtfsRecordBytes);
    Require(PowerOfTwo(g.indexRecordBytes) && g.indexRecordBytes >= kMinNtfsRecordBytes &&
            g.indexRecordBytes <= kMaxNtfsRecordBytes);
    // The MFT's start is compared in sectors: cluster 4 with 4096-byte clusters and 512-byte
    // sectors is sector 32, which must lie inside the partition.
    Require(ntfs.mftCluster * (g.clusterBytes / g.bytesPerSector) < g.totalSectors);
    VolumeGeometry d;
    d.bytesPerSector = bytesPerSector;
    d.totalSectors = destinationTotal;
    // Only the cluster size is taken from the source; the record sizes compared below are those of
    // the plan.
    d.clusterBytes = g.clusterBytes;
    if (PlanNtfsGeometry(d)) {
      std::vector<std::uint8_t> out(sector);
      out.resize(bytesPerSector);
      Require(FillNtfsBootRecord(d, out, ntfs.mftCluster, 0));
      VolumeGeometry back;
      back.bytesPerSector = bytesPerSector;
      back.totalSectors = destinationTotal;
      // The MFT cluster came from another partition, so only the sizes must read back.
      if (LoadNtfsGeometry(out, back) == CLONE_OK) {
        Require(back.clusterBytes == d.clusterBytes && back.mftRecordBytes == d.mftRecordBytes &&
                back.indexRecordBytes == d.indexRecordBytes);
      }
    }
  }
  return 0;
}
