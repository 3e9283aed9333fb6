/*
 * Turns an NTFS boot sector into a volume layout, and plans a layout for a partition about to
 * receive a volume. Both work on a copy of the caller's geometry and store it only after the
 * checks pass, so a failure leaves it as it was. The record-size helpers convert between a byte
 * count and the one signed byte the boot sector holds.
 */
#include "engine/ntfs/ntfs_geometry.h"

#include <algorithm>
#include <bit>

#include "base/byte_order.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/copy/clone_result.h"
#include "engine/fat/fat_geometry.h"

namespace {

constexpr std::uint32_t kPlanMftRecordBytes = 1024;
constexpr std::uint32_t kPlanIndexRecordBytes = 4096;
constexpr int kMaxSizeShift = 31;

bool IsRecordSize(std::uint64_t bytes) {
  return bytes >= kMinNtfsRecordBytes && bytes <= kMaxNtfsRecordBytes && std::has_single_bit(bytes);
}

// Clears what only FAT volumes have; NTFS clusters count from the partition's first sector.
void ClearFatFields(VolumeGeometry& g) {
  g.reservedSectors = 0;
  g.rootDirBytes = 0;
  g.fatBytes = 0;
  g.fat1Sector = 0;
  g.fat2Sector = 0;
  g.rootDirSector = 0;
  g.dataSector = 0;
  g.firstCluster = 0;
}

}  // namespace

std::uint64_t DecodeNtfsRecordSize(std::uint8_t value, std::uint32_t clusterBytes) {
  // Read as signed: 0xF6 is -10 and gives 2^10 = 1024 bytes, while 2 with 4096-byte clusters gives
  // 8192. Codes from 0x80 to 0xE0 ask for shifts above 31 and yield 0, which is below the smallest
  // record size.
  const int v = static_cast<std::int8_t>(value);
  if (v >= 1) return std::uint64_t(v) * clusterBytes;
  if (-v > kMaxSizeShift) return 0;
  return std::uint64_t{1} << -v;
}

std::uint8_t EncodeNtfsRecordSize(std::uint32_t bytes, std::uint32_t clusterBytes) {
  // A 4096-byte record on 4096-byte clusters becomes 1; a 1024-byte one becomes -10, stored as
  // 0xF6. A cluster size of zero falls through to the exponent form, avoiding the division.
  if (clusterBytes != 0 && bytes >= clusterBytes) return static_cast<std::uint8_t>(bytes / clusterBytes);
  const int n = std::countr_zero(bytes);
  return static_cast<std::uint8_t>(-n);
}

std::uint32_t LoadNtfsGeometry(std::span<const std::uint8_t> bootSector, VolumeGeometry& geometry,
                               NtfsBootFacts* facts) {
  if (bootSector.size() < bootsec::kMinBytes) return CLONE_FORMAT_ERROR;
  const std::uint32_t bytesPerSector = le16(bootSector, bootsec::kBytesPerSector);
  const std::uint32_t perCluster = bootSector[bootsec::kSectorsPerCluster];
  if (bytesPerSector != geometry.bytesPerSector || bytesPerSector < bootsec::kMinBytes ||
      !std::has_single_bit(bytesPerSector)) {
    return CLONE_FORMAT_ERROR;
  }
  // A single set bit also rules out zero, which the division below relies on.
  if (!std::has_single_bit(perCluster) || perCluster > kMaxSectorsPerCluster) return CLONE_FORMAT_ERROR;
  const std::uint32_t clusterBytes = perCluster * bytesPerSector;
  const std::uint64_t mftRecord = DecodeNtfsRecordSize(bootSector[bootsec::kMftRecordSize], clusterBytes);
  const std::uint64_t indexRecord = DecodeNtfsRecordSize(bootSector[bootsec::kIndexRecordSize], clusterBytes);
  if (!IsRecordSize(mftRecord) || !IsRecordSize(indexRecord)) return CLONE_FORMAT_ERROR;
  // The MFT's first cluster must start inside the partition (checked without multiplying).
  const std::uint64_t mftCluster = le64(bootSector, bootsec::kMftCluster);
  if (geometry.totalSectors == 0 || mftCluster > (geometry.totalSectors - 1) / perCluster) return CLONE_FORMAT_ERROR;

  VolumeGeometry loaded = geometry;
  ClearFatFields(loaded);
  loaded.bytesPerSector = bytesPerSector;
  loaded.clusterBytes = clusterBytes;
  loaded.mftRecordBytes = static_cast<std::uint32_t>(mftRecord);
  loaded.indexRecordBytes = static_cast<std::uint32_t>(indexRecord);
  geometry = loaded;
  if (facts != nullptr) facts->mftCluster = mftCluster;
  return CLONE_OK;
}

bool PlanNtfsGeometry(VolumeGeometry& geometry) {
  VolumeGeometry g = geometry;
  const std::uint32_t bps = g.bytesPerSector;
  // Records grow to at least a sector below, so a sector above the largest record size cannot be
  // planned for.
  if (bps < bootsec::kMinBytes || !std::has_single_bit(bps) || bps > kMaxNtfsRecordBytes) return false;
  // The last sector stays outside the volume, and a volume needs at least one more.
  if (g.totalSectors < 2) return false;
  const std::uint32_t largest = kMaxSectorsPerCluster * bps;
  // A cluster is at least one sector and a power of two: a source size of 6000 with 512-byte
  // sectors rounds up to 8192, provided that is within the limit.
  g.clusterBytes = std::min(std::bit_ceil(std::clamp(g.clusterBytes, bps, largest)), largest);
  ClearFatFields(g);
  g.mftRecordBytes = std::max(kPlanMftRecordBytes, bps);
  g.indexRecordBytes = std::max(kPlanIndexRecordBytes, bps);
  geometry = g;
  return true;
}
