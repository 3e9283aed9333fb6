// The boot-sector faults FAT and NTFS volumes share are told alike by both, and each
// file system's own fields after them.
#include "engine/volume/boot_fault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fat/fat_boot_fault.h"
#include "engine/ntfs/ntfs_boot_fault.h"
#include "tests/engine/volume/boot_sector_builder.h"

namespace {

// Passed as the partition's size in sectors. It is ample for the builders' default layouts, so a
// shared case never fails for lying past the partition.
constexpr std::uint64_t kPartitionSectors = 100000;

// Two boot-sector fields, the way the sector is read, and the one text that the shared check and
// both file systems must give. An empty fault means that nothing is wrong.
struct SharedCase {
  const char* name;
  std::uint16_t bytesPerSector;
  std::uint8_t sectorsPerCluster;
  std::uint32_t readIn;   // the sector size the disk is read in
  std::size_t bootBytes;  // what the boot sector holds
  std::string fault;
};

TEST(BootFault, SharedFieldsAreToldAlikeForFatAndNtfs) {
  // The order of the checks shows in the rows. 0 and 1000 bytes per sector are called impossible
  // although they also differ from the 512 the disk is read in, so the mismatch text is kept for a
  // possible size such as 4096. The 256 row is read in 256-byte sectors too, which leaves the size
  // itself as the only fault.
  const SharedCase cases[] = {
      {"a possible boot sector", 512, 8, 512, 512, ""},
      {"too short", 512, 8, 512, 511, "the boot sector is too short"},
      {"no bytes per sector", 0, 8, 512, 512, "impossible boot sector: bytes per sector is 0"},
      {"bytes per sector not a power of two", 1000, 8, 512, 512, "impossible boot sector: bytes per sector is 1000"},
      {"bytes per sector below a boot sector", 256, 8, 256, 512, "impossible boot sector: bytes per sector is 256"},
      {"another sector size than the disk's", 4096, 1, 512, 512,
       "the volume counts in 4096-byte sectors, the disk is read in 512-byte ones"},
      {"no sectors per cluster", 512, 0, 512, 512, "impossible boot sector: sectors per cluster is 0"},
      {"sectors per cluster not a power of two", 512, 3, 512, 512, "impossible boot sector: sectors per cluster is 3"},
      {"too many sectors per cluster", 512, 255, 512, 512, "impossible boot sector: sectors per cluster is 255"},
  };
  for (const SharedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the two shared fields vary; the others keep the builders' defaults, which neither file
    // system objects to, as the first row shows.
    std::vector<std::uint8_t> fat = kvtest::FatBoot({.bytesPerSector = c.bytesPerSector,
                                                     .sectorsPerCluster = c.sectorsPerCluster},
                                                    "FAT16   ");
    std::vector<std::uint8_t> ntfs = kvtest::NtfsBoot({.bytesPerSector = c.bytesPerSector,
                                                       .sectorsPerCluster = c.sectorsPerCluster});
    // The cut comes after building because the builders write the signature at bytes 510 and 511
    // and need the full 512 bytes.
    fat.resize(c.bootBytes);
    ntfs.resize(c.bootBytes);
    EXPECT_EQ(DescribeBootSectorFault(fat, c.readIn), c.fault);
    EXPECT_EQ(DescribeFatBootFault(fat, c.readIn, kPartitionSectors), c.fault);
    EXPECT_EQ(DescribeNtfsBootFault(ntfs, c.readIn, kPartitionSectors), c.fault);
  }
}

TEST(BootFault, EachFileSystemsOwnFieldsComeAfter) {
  struct Case {
    const char* name;
    std::string fault, expected;
  };
  // The faults are computed while the table is built. With the default fields the FAT layout takes
  // 4 reserved sectors, 2 FATs of 128 and 512 root entries of 32 bytes, which is 32 sectors: 4 +
  // 256 + 32 = 292, past a partition of 200. MFT cluster 20000 at 8 sectors each starts at sector
  // 160000, past 100000.
  const Case cases[] = {
      {"three FATs", DescribeFatBootFault(kvtest::FatBoot({.fatCount = 3}, "FAT16   "), 512, kPartitionSectors),
       "impossible boot sector: number of FATs is 3"},
      {"no reserved sectors",
       DescribeFatBootFault(kvtest::FatBoot({.reservedSectors = 0}, "FAT16   "), 512, kPartitionSectors),
       "impossible boot sector: reserved sectors is 0"},
      {"FATs past the partition", DescribeFatBootFault(kvtest::FatBoot({}, "FAT16   "), 512, 200),
       "impossible boot sector: the FATs end at sector 292, past the volume"},
      {"an MFT record size code of 0", DescribeNtfsBootFault(kvtest::NtfsBoot({.mftRecord = 0}), 512, kPartitionSectors),
       "impossible boot sector: the MFT record size code is 0"},
      {"the MFT past the partition",
       DescribeNtfsBootFault(kvtest::NtfsBoot({.mftCluster = 20000}), 512, kPartitionSectors),
       "impossible boot sector: the MFT's first cluster 20000 lies past the partition"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fault, c.expected) << c.name;
  // The helper only words the fault and does not judge the value: 1 is a usable number of reserved
  // sectors, yet it is reported as asked.
  EXPECT_EQ(ImpossibleBootField("reserved sectors", 1), "impossible boot sector: reserved sectors is 1");
}

}  // namespace
