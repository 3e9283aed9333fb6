#include "engine/fat/fat_boot_fault.h"

#include <bit>

#include "base/byte_order.h"
#include "engine/fat/fat_geometry.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/volume/volume_kind.h"

namespace {

std::string Field(const char* name, std::uint64_t value) {
  return std::string("impossible boot sector: ") + name + " is " + std::to_string(value);
}

}  // namespace

std::string DescribeFatBootFault(std::span<const std::uint8_t> boot, std::uint32_t bytesPerSector,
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
  const std::uint32_t reserved = le16(boot, bootsec::kReservedSectors);
  if (reserved == 0) return Field("reserved sectors", 0);
  const std::uint32_t fats = boot[bootsec::kFatCount];
  if (fats != 1 && fats != 2) return Field("number of FATs", fats);
  const bool fat32 = IdentifyBootSector(boot) == FS_FAT32;
  const std::uint64_t fatSectors = fat32 ? le32(boot, bootsec::kFatSectors32) : le16(boot, bootsec::kFatSectors16);
  if (fatSectors == 0) return Field("sectors per FAT", 0);
  std::uint64_t total = le16(boot, bootsec::kTotalSectors16);
  if (total == 0) total = le32(boot, bootsec::kTotalSectors32);
  if (total > sectors) {
    return "impossible boot sector: the volume's " + std::to_string(total) + " sectors exceed the partition's " +
           std::to_string(sectors);
  }
  const std::uint64_t rootSectors =
      fat32 ? 0 : (std::uint64_t{le16(boot, bootsec::kRootEntries)} * bootsec::kDirEntryBytes + bps - 1) / bps;
  const std::uint64_t data = reserved + fats * fatSectors + rootSectors;
  if (data >= sectors || (total != 0 && data >= total)) {
    return "impossible boot sector: the FATs end at sector " + std::to_string(data) + ", past the volume";
  }
  if (fat32 && le32(boot, bootsec::kRootCluster) < 2) {
    return Field("the root folder's first cluster", le32(boot, bootsec::kRootCluster));
  }
  if (fat32 && reserved < 2) return Field("reserved sectors", reserved);
  return {};
}
