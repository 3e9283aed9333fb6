/*
 * Checks the boot sector fields an NTFS volume depends on, in a fixed order, and stops at the
 * first impossible one. The general boot sector check runs first; only when it finds nothing are
 * the two record sizes decoded and the MFT's start compared with the partition's length.
 */
#include "engine/ntfs/ntfs_boot_fault.h"

#include <bit>

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/volume/boot_fault.h"
#include "engine/volume/boot_sector_layout.h"

namespace {

bool IsRecordSize(std::uint64_t bytes) {
  return bytes >= kMinNtfsRecordBytes && bytes <= kMaxNtfsRecordBytes && std::has_single_bit(bytes);
}

}  // namespace

std::string DescribeNtfsBootFault(std::span<const std::uint8_t> boot, std::uint32_t bytesPerSector,
                                  std::uint64_t sectors) {
  if (std::string fault = DescribeBootSectorFault(boot, bytesPerSector); !fault.empty()) return fault;
  const std::uint32_t perCluster = boot[bootsec::kSectorsPerCluster];
  const std::uint32_t clusterBytes = perCluster * bytesPerSector;
  if (!IsRecordSize(DecodeNtfsRecordSize(boot[bootsec::kMftRecordSize], clusterBytes))) {
    return ImpossibleBootField("the MFT record size code", boot[bootsec::kMftRecordSize]);
  }
  if (!IsRecordSize(DecodeNtfsRecordSize(boot[bootsec::kIndexRecordSize], clusterBytes))) {
    return ImpossibleBootField("the index record size code", boot[bootsec::kIndexRecordSize]);
  }
  const std::uint64_t mft = le64(boot, bootsec::kMftCluster);
  // Dividing keeps a huge cluster number from overflowing: with 1000 sectors and 8 per cluster,
  // 124 is the highest one accepted.
  if (sectors == 0 || mft > (sectors - 1) / perCluster) {
    return "impossible boot sector: the MFT's first cluster " + std::to_string(mft) + " lies past the partition";
  }
  return {};
}
