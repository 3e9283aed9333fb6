/*
 * Turns a FAT boot sector into a sector layout, and finds a layout for a destination partition
 * either by planning one afresh or by taking over the source's. The loaders read and check the
 * shared fields first, then place reserved area, FATs, root directory and data one after another.
 * The planners normalise their inputs, pick a cluster size from an estimate that ignores the FATs,
 * lay the volume out and count the clusters that really result. Each result is built in a local
 * geometry and assigned at the end, so a failed call leaves the caller's geometry as it was.
 */
#include "engine/fat/fat_geometry.h"

#include <algorithm>
#include <bit>

#include "base/arith.h"
#include "base/byte_order.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/copy/clone_result.h"
#include "engine/volume/volume_kind.h"

namespace {

constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
constexpr std::uint32_t kMaxRootEntries = 0xFFFF;
constexpr std::uint32_t kFat12FatBytes = 6144;  // 4096 entries of 12 bits
// Limits on volume bytes divided by cluster bytes. The FATs' own space is still in that figure, so
// the real cluster count can only be equal or lower: an estimate of at most 65523 cannot reach
// kFat32MinClusters.
constexpr std::uint64_t kFat16PlanMaxEstimate = 65523;
constexpr std::uint64_t kFat16PlanMinEstimate = 4086;
// The ceiling on the FAT32 estimate starts here and is doubled up to kFat32CapLimit when the
// cluster size it leads to is not allowed. kFat32WideCap replaces it only after the search has
// restarted at kFat32RestartBytes.
constexpr std::uint64_t kFat32FirstCap = 4177918;
constexpr std::uint64_t kFat32WideCap = 268435446;
constexpr std::uint64_t kFat32CapLimit = 16777215;
constexpr std::uint32_t kFat32RestartBytes = 65536;
constexpr std::uint64_t kFat32PlanMinEstimate = 65526;

bool IsSectorSize(std::uint32_t bytes) { return bytes >= bootsec::kMinBytes && std::has_single_bit(bytes); }

// The boot-sector fields every FAT type shares, checked and in sectors.
struct FatFields {
  std::uint32_t bytesPerSector = 0;
  std::uint32_t sectorsPerCluster = 0;
  std::uint32_t reservedSectors = 0;
  std::uint32_t fatCount = 0;
};

// On false, f may be partly filled and must not be used. The size check comes first because the
// reads here and in the loaders use fixed offsets into the sector.
bool ReadCommonFields(std::span<const std::uint8_t> boot, const VolumeGeometry& bound, FatFields& f) {
  if (boot.size() < bootsec::kMinBytes) return false;
  f.bytesPerSector = le16(boot, bootsec::kBytesPerSector);
  f.sectorsPerCluster = boot[bootsec::kSectorsPerCluster];
  f.reservedSectors = le16(boot, bootsec::kReservedSectors);
  f.fatCount = boot[bootsec::kFatCount];
  // Sector numbers of the volume are the disk's: a boot sector that counts in other units
  // would place every structure somewhere else.
  if (f.bytesPerSector != bound.bytesPerSector || !IsSectorSize(f.bytesPerSector)) return false;
  // Zero has no bit set, so this also turns down an empty field that would later give clusters of
  // no bytes.
  if (!std::has_single_bit(f.sectorsPerCluster) || f.sectorsPerCluster > kMaxSectorsPerCluster) return false;
  if (f.reservedSectors == 0) return false;  // the boot sector itself is reserved
  return f.fatCount == 1 || f.fatCount == 2;
}

// Lays out reserved area, FATs and root directory and checks it against the partition.
bool LayOut(const FatFields& f, std::uint64_t fatSectors, std::uint64_t rootSectors, const VolumeGeometry& bound,
            VolumeGeometry& out) {
  if (fatSectors == 0) return false;
  const std::uint64_t fatBytes = fatSectors * f.bytesPerSector;  // both below 2^32: no wrap
  if (fatBytes > kMax32) return false;
  // With one FAT this is the reserved area's end; with two it is one FAT further on. Reserved 32
  // and two FATs of 1000 sectors give a last FAT at 1032 and the next structure at 2032.
  const std::uint64_t lastFat = f.reservedSectors + (f.fatCount - 1) * fatSectors;
  const std::uint64_t rootSector = lastFat + fatSectors;
  const std::uint64_t dataSector = rootSector + rootSectors;
  // At least one sector must remain for data. The 32-bit limit also covers the smaller sector
  // numbers before it, which the casts below rely on.
  if (dataSector > kMax32 || dataSector >= bound.totalSectors) return false;
  out = bound;
  out.bytesPerSector = f.bytesPerSector;
  out.clusterBytes = f.sectorsPerCluster * f.bytesPerSector;
  out.reservedSectors = f.reservedSectors;
  out.fatBytes = static_cast<std::uint32_t>(fatBytes);
  out.fat1Sector = f.reservedSectors;
  // Zero means there is no second FAT, which FatCount tests. It cannot be a real position, since
  // the reserved area holds at least one sector.
  out.fat2Sector = f.fatCount == 2 ? static_cast<std::uint32_t>(lastFat) : 0;
  out.rootDirSector = rootSectors != 0 ? static_cast<std::uint32_t>(rootSector) : 0;
  out.rootDirBytes = static_cast<std::uint32_t>(rootSectors * f.bytesPerSector);
  out.dataSector = static_cast<std::uint32_t>(dataSector);
  out.firstCluster = 2;
  return true;
}

// Plan inputs made usable: a whole-sector, power-of-two cluster no larger than the plans
// allow, and a reserved area that holds at least the boot sector.
bool PrepareInputs(VolumeGeometry& g, std::uint32_t& maxClusterBytes) {
  if (!IsSectorSize(g.bytesPerSector) || g.totalSectors == 0 || g.reservedSectors == 0) return false;
  // With 512-byte sectors the 128-sector limit decides, giving 65536 bytes; with 4096-byte sectors
  // 128 of them would be 524288, so kMaxPlanClusterBytes caps it at 262144.
  maxClusterBytes = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(kMaxPlanClusterBytes, std::uint64_t{kMaxSectorsPerCluster} * g.bytesPerSector));
  if (g.bytesPerSector > maxClusterBytes) return false;
  std::uint32_t cluster = std::max(g.clusterBytes, g.bytesPerSector);
  // The inner min comes before bit_ceil because rounding up a value above 2^31 would not fit 32
  // bits. A source cluster of 3000 bytes becomes 4096, and one of 0 becomes a single sector.
  cluster = std::min(std::bit_ceil(std::min(cluster, maxClusterBytes)), maxClusterBytes);
  g.clusterBytes = cluster;
  return true;
}

// FAT12/16 root directory in whole sectors that its 16-bit entry count can describe.
void PrepareRootDir(VolumeGeometry& g) {
  // At least one sector, then whole sectors are dropped until the count fits. With 512-byte
  // sectors, 2097152 bytes would be 65536 entries, so one sector goes and 65520 entries remain.
  std::uint64_t bytes = RoundUp64(std::max(g.rootDirBytes, g.bytesPerSector), g.bytesPerSector);
  while (bytes / bootsec::kDirEntryBytes > kMaxRootEntries) bytes -= g.bytesPerSector;
  g.rootDirBytes = static_cast<std::uint32_t>(bytes);
}

// Two FATs of fatBytes after the reserved area, then the root directory, then the data.
bool LayOutTwoFats(VolumeGeometry& g, std::uint64_t fatBytes, std::uint64_t rootBytes) {
  // rootBytes must already be whole sectors, or the division below would cut it short. With
  // 512-byte sectors, 1 reserved sector, FATs of 6144 bytes and a root of 16384, the FATs start at
  // 1 and 13, the root at 25 and the data at 57.
  fatBytes = RoundUp64(fatBytes, g.bytesPerSector);
  const std::uint64_t f = fatBytes / g.bytesPerSector;
  const std::uint64_t data = g.reservedSectors + 2 * f + rootBytes / g.bytesPerSector;
  if (fatBytes > kMax32 || data >= FatVolumeSectors(g)) return false;
  g.fatBytes = static_cast<std::uint32_t>(fatBytes);
  g.fat1Sector = g.reservedSectors;
  g.fat2Sector = static_cast<std::uint32_t>(g.reservedSectors + f);
  g.rootDirSector = rootBytes != 0 ? static_cast<std::uint32_t>(g.reservedSectors + 2 * f) : 0;
  g.rootDirBytes = static_cast<std::uint32_t>(rootBytes);
  g.dataSector = static_cast<std::uint32_t>(data);
  g.firstCluster = 2;
  return true;
}

// Bytes of the volume outside the reserved area, or 0 when the reserved area fills it.
std::uint64_t BytesAfterReserved(const VolumeGeometry& g, std::uint64_t alsoTaken) {
  const std::uint64_t total = FatVolumeSectors(g) * g.bytesPerSector;
  const std::uint64_t taken = std::uint64_t{g.reservedSectors} * g.bytesPerSector + alsoTaken;
  // Returning 0 avoids an unsigned wrap; the planners then shrink the cluster below one sector and
  // give up.
  return total > taken ? total - taken : 0;
}

}  // namespace

std::uint64_t FatVolumeSectors(const VolumeGeometry& geometry) {
  // On a longer partition the sectors past this limit stay outside the volume.
  return std::min(geometry.totalSectors, kMaxFatVolumeSectors);
}

std::uint64_t FatDataClusters(const VolumeGeometry& geometry) {
  if (geometry.bytesPerSector == 0) return 0;
  const std::uint64_t perCluster = geometry.clusterBytes / geometry.bytesPerSector;
  const std::uint64_t volume = FatVolumeSectors(geometry);
  if (perCluster == 0 || geometry.dataSector >= volume) return 0;
  // The division drops a last partial cluster, so sectors at the end of the volume may belong to
  // none.
  return (volume - geometry.dataSector) / perCluster;
}

std::uint32_t LoadFat1216Geometry(std::span<const std::uint8_t> bootSector, VolumeGeometry& geometry,
                                  FatBootFacts* facts) {
  FatFields f;
  if (!ReadCommonFields(bootSector, geometry, f)) return CLONE_FORMAT_ERROR;
  const std::uint8_t kind = IdentifyBootSector(bootSector);
  if (kind != FS_FAT12 && kind != FS_FAT16) return CLONE_FORMAT_ERROR;
  const std::uint32_t entries = le16(bootSector, bootsec::kRootEntries);
  if (entries == 0) return CLONE_FORMAT_ERROR;  // FAT12/16 keep their root in this fixed area
  // A root directory that ends inside a sector still occupies the whole sector.
  const std::uint64_t rootSectors = RoundUp64(std::uint64_t{entries} * bootsec::kDirEntryBytes, f.bytesPerSector) /
                                    f.bytesPerSector;
  VolumeGeometry loaded;
  if (!LayOut(f, le16(bootSector, bootsec::kFatSectors16), rootSectors, geometry, loaded)) return CLONE_FORMAT_ERROR;
  geometry = loaded;
  if (facts != nullptr) {
    *facts = FatBootFacts{};
    // A FAT12 entry takes one and a half bytes, a FAT16 entry two: 6144 bytes give 4096 entries
    // and a highest number of 4095. This is what the FAT can name, which may lie beyond the data
    // area.
    facts->maxCluster = kind == FS_FAT12 ? geometry.fatBytes * 2 / 3 - 1 : geometry.fatBytes / 2 - 1;
  }
  return CLONE_OK;
}

std::uint32_t LoadFat32Geometry(std::span<const std::uint8_t> bootSector, VolumeGeometry& geometry,
                                FatBootFacts* facts) {
  FatFields f;
  if (!ReadCommonFields(bootSector, geometry, f)) return CLONE_FORMAT_ERROR;
  VolumeGeometry loaded;
  // No fixed root area is passed, so rootDirSector and rootDirBytes come out as 0; the FAT32 root
  // is an ordinary cluster chain.
  if (!LayOut(f, le32(bootSector, bootsec::kFatSectors32), 0, geometry, loaded)) return CLONE_FORMAT_ERROR;
  geometry = loaded;
  if (facts != nullptr) {
    *facts = FatBootFacts{};
    facts->maxCluster = geometry.fatBytes / 4 - 1;
    const std::uint32_t root = le32(bootSector, bootsec::kRootCluster);
    // Data clusters are numbered from 2. A lower root does not fail the load, so a caller that
    // needs the root must test for 0.
    facts->rootCluster = root >= 2 ? root : 0;
  }
  return CLONE_OK;
}

bool PlanFat12Geometry(VolumeGeometry& geometry) {
  VolumeGeometry g = geometry;
  // A size in bytes here and in the other planners, unlike FatBootFacts::maxCluster, which is a
  // cluster number.
  std::uint32_t maxCluster = 0;
  if (!PrepareInputs(g, maxCluster)) return false;
  PrepareRootDir(g);
  const std::uint64_t fatBytes = RoundUp64(kFat12FatBytes, g.bytesPerSector);
  // The FAT size is fixed, so only the cluster grows. With 20480 sectors of 512 bytes and data
  // from sector 57, clusters of 1, 2 and 4 sectors give 20423, 10211 and 5105; 8 sectors give
  // 2552, which is FAT12.
  for (;;) {
    if (!LayOutTwoFats(g, fatBytes, g.rootDirBytes)) return false;
    const std::uint64_t clusters = FatDataClusters(g);
    if (clusters == 0) return false;
    if (clusters < kFat16MinClusters) break;
    // 4085 clusters would already make the volume FAT16 to every reader.
    if (g.clusterBytes >= maxCluster) return false;
    g.clusterBytes *= 2;
  }
  geometry = g;
  return true;
}

bool PlanFat16Geometry(VolumeGeometry& geometry) {
  VolumeGeometry g = geometry;
  std::uint32_t maxCluster = 0;
  if (!PrepareInputs(g, maxCluster)) return false;
  PrepareRootDir(g);
  const std::uint64_t available = BytesAfterReserved(g, g.rootDirBytes);
  std::uint64_t size = g.clusterBytes;
  // With 100 MiB available and a 512-byte start, the estimates run 204800, 102400, 51200, stopping
  // at 2048-byte clusters. A doubling leaves the estimate far above the lower limit, so the next
  // loop does not undo it.
  while (available / size > kFat16PlanMaxEstimate) {
    size *= 2;
    if (size > maxCluster) return false;
  }
  while (available / size <= kFat16PlanMinEstimate) {
    size /= 2;
    if (size < g.bytesPerSector) return false;
  }
  // The estimate ignores the FATs; the real count can fall below the class, and then only
  // smaller clusters help.
  for (;;) {
    g.clusterBytes = static_cast<std::uint32_t>(size);
    const std::uint64_t estimate = available / size;
    // Two bytes per cluster, plus four for entries 0 and 1, which stand for no data cluster.
    if (!LayOutTwoFats(g, estimate * 2 + 4, g.rootDirBytes)) return false;
    const std::uint64_t clusters = FatDataClusters(g);
    if (clusters >= kFat32MinClusters) return false;
    if (clusters >= kFat16MinClusters) break;
    // An estimate of 4087 clusters of 4096 bytes, with 512-byte sectors, loses 32 sectors to the
    // FATs and ends at 4083, below the class. Clusters of 2048 bytes then give 8158.
    size /= 2;
    if (size < g.bytesPerSector) return false;
  }
  geometry = g;
  return true;
}

bool PlanFat32Geometry(VolumeGeometry& geometry) {
  VolumeGeometry g = geometry;
  std::uint32_t maxCluster = 0;
  if (!PrepareInputs(g, maxCluster)) return false;
  const std::uint64_t available = BytesAfterReserved(g, 0);
  std::uint64_t cap = kFat32FirstCap;
  std::uint64_t size = 0;
  // Each round starts again from the prepared cluster size with a higher cap. For 2^39 bytes and
  // 512-byte sectors, the first cap leads to 262144-byte clusters and the second to 131072, both
  // over 128 sectors; the third accepts 65536.
  for (;;) {
    size = g.clusterBytes;
    bool restarted = false;
    while (available / size >= cap) {
      size *= 2;
      // No cluster size meets the present cap, so the search resumes once from 65536 bytes under
      // the wide cap. If that result is refused below, the cap is already past kFat32CapLimit and
      // planning fails.
      if (size > kMaxPlanClusterBytes) {
        if (restarted) return false;
        restarted = true;
        size = kFat32RestartBytes;
        cap = kFat32WideCap;
      }
    }
    while (available / size <= kFat32PlanMinEstimate) {
      size /= 2;
      if (size < g.bytesPerSector) return false;
    }
    if (size / g.bytesPerSector <= kMaxSectorsPerCluster && size <= maxCluster) break;
    if (cap > kFat32CapLimit - 1) return false;
    cap = std::min(cap * 2, kFat32CapLimit);
  }
  // As for FAT16, the FATs can push the real count below the class.
  for (;;) {
    g.clusterBytes = static_cast<std::uint32_t>(size);
    const std::uint64_t estimate = available / size;
    // Four bytes per entry, with two extra entries for the numbers 0 and 1. The FATs are sized
    // from the estimate, so they cover at least the clusters that result.
    if (!LayOutTwoFats(g, (estimate + 2) * 4, 0)) return false;
    const std::uint64_t clusters = FatDataClusters(g);
    if (clusters > kFat32MaxClusters) return false;
    if (clusters >= kFat32MinClusters) break;
    size /= 2;
    if (size < g.bytesPerSector) return false;
  }
  geometry = g;
  return true;
}

bool KeepSourceFatGeometry(const VolumeGeometry& source, std::uint64_t sourceVolumeSectors,
                           VolumeGeometry& destination) {
  // The layout is copied as sector numbers, which mean the same byte positions only when both
  // sector sizes agree.
  if (source.bytesPerSector != destination.bytesPerSector || !IsSectorSize(source.bytesPerSector)) return false;
  if (sourceVolumeSectors == 0 || sourceVolumeSectors > FatVolumeSectors(destination)) return false;
  if (source.dataSector >= sourceVolumeSectors || source.fatBytes == 0 || source.clusterBytes == 0) return false;
  VolumeGeometry g = destination;
  // The same sectors give the same cluster count, so the FAT type stays what it was.
  g.totalSectors = sourceVolumeSectors;
  // These fields depend on one another and are taken over together. A source with a single FAT
  // keeps it, whereas the planners lay out two.
  g.clusterBytes = source.clusterBytes;
  g.reservedSectors = source.reservedSectors;
  g.rootDirBytes = source.rootDirBytes;
  g.fatBytes = source.fatBytes;
  g.fat1Sector = source.fat1Sector;
  g.fat2Sector = source.fat2Sector;
  g.rootDirSector = source.rootDirSector;
  g.dataSector = source.dataSector;
  g.firstCluster = 2;
  destination = g;
  return true;
}
