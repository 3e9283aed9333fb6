/*
 * Tests a FAT boot sector field by field and returns the first fault as text, so the order of the
 * checks decides what the user reads. The checks common to boot sectors come first, then the
 * single FAT fields, and then the sums made from them, compared with both the partition's length
 * and the volume's own.
 */
#include "engine/fat/fat_boot_fault.h"

#include "base/byte_order.h"
#include "engine/volume/boot_fault.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/volume/volume_kind.h"

std::string DescribeFatBootFault(std::span<const std::uint8_t> boot, std::uint32_t bytesPerSector,
                                 std::uint64_t sectors) {
  if (std::string fault = DescribeBootSectorFault(boot, bytesPerSector); !fault.empty()) return fault;
  const std::uint32_t reserved = le16(boot, bootsec::kReservedSectors);
  if (reserved == 0) return ImpossibleBootField("reserved sectors", 0);
  const std::uint32_t fats = boot[bootsec::kFatCount];
  if (fats != 1 && fats != 2) return ImpossibleBootField("number of FATs", fats);
  const bool fat32 = IdentifyBootSector(boot) == FS_FAT32;
  const std::uint64_t fatSectors = fat32 ? le32(boot, bootsec::kFatSectors32) : le16(boot, bootsec::kFatSectors16);
  if (fatSectors == 0) return ImpossibleBootField("sectors per FAT", 0);
  std::uint64_t total = le16(boot, bootsec::kTotalSectors16);
  // A zero 16-bit total means that the count is in the 32-bit field. If that is zero too, the
  // partition's length alone limits the layout below.
  if (total == 0) total = le32(boot, bootsec::kTotalSectors32);
  if (total > sectors) {
    return "impossible boot sector: the volume's " + std::to_string(total) + " sectors exceed the partition's " +
           std::to_string(sectors);
  }
  // Rounded up to whole sectors: 512 entries of 32 bytes fill 32 sectors of 512 bytes. A FAT32
  // root lies in clusters and takes none here.
  const std::uint64_t rootSectors =
      fat32 ? 0 : (std::uint64_t{le16(boot, bootsec::kRootEntries)} * bootsec::kDirEntryBytes + bytesPerSector - 1) /
                  bytesPerSector;
  const std::uint64_t data = reserved + fats * fatSectors + rootSectors;
  // Equality is refused as well, since it leaves no sector for data.
  if (data >= sectors || (total != 0 && data >= total)) {
    return "impossible boot sector: the FATs end at sector " + std::to_string(data) + ", past the volume";
  }
  if (fat32 && le32(boot, bootsec::kRootCluster) < 2) {
    return ImpossibleBootField("the root folder's first cluster", le32(boot, bootsec::kRootCluster));
  }
  if (fat32 && reserved < 2) return ImpossibleBootField("reserved sectors", reserved);
  return {};
}
