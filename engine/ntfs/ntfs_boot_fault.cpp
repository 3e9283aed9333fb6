#include "engine/ntfs/ntfs_boot_fault.h"

#include <bit>

#include "base/byte_order.h"
#include "engine/fat/fat_geometry.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/volume/boot_sector_layout.h"

namespace {

std::string Field(const char* name, std::uint64_t value) {
  return std::string("impossible boot sector: ") + name + " is " + std::to_string(value);
}

bool IsRecordSize(std::uint64_t bytes) {
  return bytes >= kMinNtfsRecordBytes && bytes <= kMaxNtfsRecordBytes && std::has_single_bit(bytes);
}

}  // namespace

std::string DescribeNtfsBootFault(std::span<const std::uint8_t> boot, std::uint32_t bytesPerSector,
                                  std::uint64_t sectors) {
  if (boot.size() < bootsec::kMinBytes) return "the boot sector is too short";
  const std::uint32_t bps = le16(boot, bootsec::kBytesPerSector);
  if (bps < bootsec::kMinBytes || !std::has_single_bit(bps)) return Field("bytes per sector", bps);
  if (bps != bytesPerSector) {
    return "the volume counts in " + std::to_string(bps) + "-byte sectors, the disk is read in " +
           std::to_string(bytesPerSector) + "-byte ones";
  }
  const std::uint32_t perCluster = boot[bootsec::kSectorsPerCluster];
  if (!std::has_single_bit(perCluster) || perCluster > kMaxSectorsPerCluster) {
    return Field("sectors per cluster", perCluster);
  }
  const std::uint32_t clusterBytes = perCluster * bps;
  if (!IsRecordSize(DecodeNtfsRecordSize(boot[bootsec::kMftRecordSize], clusterBytes))) {
    return Field("the MFT record size code", boot[bootsec::kMftRecordSize]);
  }
  if (!IsRecordSize(DecodeNtfsRecordSize(boot[bootsec::kIndexRecordSize], clusterBytes))) {
    return Field("the index record size code", boot[bootsec::kIndexRecordSize]);
  }
  const std::uint64_t mft = le64(boot, bootsec::kMftCluster);
  if (sectors == 0 || mft > (sectors - 1) / perCluster) {
    return "impossible boot sector: the MFT's first cluster " + std::to_string(mft) + " lies past the partition";
  }
  return {};
}
