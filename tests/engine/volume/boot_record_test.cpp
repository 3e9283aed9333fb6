// Destination boot records: the planned layout written over a boot sector copied from
// the source, and read back by the loaders as the same layout.
#include "engine/volume/boot_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/clone_result.h"
#include "engine/fat/fat_geometry.h"
#include "engine/copy/fixed_disk_drive_write.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/volume/volume_kind.h"
#include "tests/engine/volume/boot_sector_builder.h"

namespace {

using kvtest::FatBoot;

// A source boot sector full of values the fill must replace, and boot code it must keep.
std::vector<std::uint8_t> SourceBoot(const char* name, bool fat32) {
  kvtest::FatBootFields f;
  f.sectorsPerCluster = 64;
  f.reservedSectors = 99;
  f.fatCount = 1;
  f.rootEntries = 16;
  f.fatSectors = 7;
  auto s = FatBoot(f, name, fat32);
  // The pattern starts after the FAT32 type name, which ends at byte 89, and stops before the
  // signature at 510, so a fill that strays into the boot code changes a byte the tests can
  // compare.
  for (std::size_t i = 90; i < 510; ++i) s[i] = static_cast<std::uint8_t>(i);
  // Bytes 37 and 65 are set for both kinds of sector. In a FAT32 sector byte 37 belongs to the
  // 32-bit FAT size at 36, so there it makes one more stale value to overwrite.
  s[37] = 1;
  s[65] = 1;
  put32(s, 32, 12345);
  return s;
}

// Sets just the inputs of a layout. The FAT size and the sector positions come from a Plan call
// afterwards, or the test sets fatBytes by hand.
VolumeGeometry Planned(std::uint64_t total, std::uint32_t reserved, std::uint32_t cluster, std::uint32_t root) {
  VolumeGeometry g;
  g.totalSectors = total;
  g.reservedSectors = reserved;
  g.clusterBytes = cluster;
  g.rootDirBytes = root;
  return g;
}

TEST(FillFat16BootRecord, SixteenBitTotalUpTo65535Sectors) {
  struct Case {
    std::uint64_t total;
    std::uint16_t field16;
    std::uint32_t field32;
  };
  // 65535 is the last total the 16-bit field can hold; from 65536 on that field is 0 and the
  // 32-bit one counts. Five thousand million exceeds 32 bits as well, and the field then holds its
  // largest value instead of a wrapped one.
  for (const Case c : {Case{65535, 65535, 0}, Case{65536, 0, 65536}, Case{5'000'000'000ull, 0, 0xFFFFFFFF}}) {
    VolumeGeometry g = Planned(c.total, 1, 2048, 16384);
    g.fatBytes = 512 * 64;
    auto s = SourceBoot("FAT16   ", false);
    ASSERT_TRUE(FillFat16BootRecord(g, s)) << c.total;
    EXPECT_EQ(le16(s, 19), c.field16) << c.total;
    EXPECT_EQ(le32(s, 32), c.field32) << c.total;
  }
}

TEST(FillFat12BootRecord, WritesTheLayoutAndKeepsTheRest) {
  VolumeGeometry g = Planned(4000, 1, 1024, 512 * 32);
  ASSERT_TRUE(PlanFat12Geometry(g));
  // The source is labelled FAT16 on purpose, so the type name and the identification below hold
  // only if the fill rewrites the label.
  const auto source = SourceBoot("FAT16   ", false);
  auto s = source;
  ASSERT_TRUE(FillFat12BootRecord(g, s));
  EXPECT_EQ(le16(s, 11), 512);
  EXPECT_EQ(s[13], g.clusterBytes / 512);
  EXPECT_EQ(le16(s, 14), 1);
  EXPECT_EQ(s[16], 2);
  EXPECT_EQ(le16(s, 17), 512);
  EXPECT_EQ(le16(s, 19), 4000);
  EXPECT_EQ(le16(s, 22), g.fatBytes / 512);
  EXPECT_EQ(s[37], 0);
  EXPECT_EQ(s[38], 0x29);
  EXPECT_EQ(std::memcmp(s.data() + 54, "FAT12   ", 8), 0);
  EXPECT_EQ(IdentifyBootSector(s), FS_FAT12);
  EXPECT_EQ(std::memcmp(s.data() + 3, source.data() + 3, 8), 0);  // OEM name
  EXPECT_TRUE(std::equal(s.begin() + 90, s.end(), source.begin() + 90));  // boot code, signature
}

TEST(FillFat32BootRecord, WritesTheLayoutFsInfoAndBackupPlaces) {
  VolumeGeometry g = Planned(1'000'000, 32, 4096, 0);
  ASSERT_TRUE(PlanFat32Geometry(g));
  auto s = SourceBoot("FAT32   ", true);
  // The builder leaves these bytes zero, so without this junk the zero check below would pass even
  // if the fill never touched them.
  std::memset(s.data() + 52, 0xAB, 12);
  ASSERT_TRUE(FillFat32BootRecord(g, s, 2));
  // FAT32 keeps the 16-bit total, the root entry count and the 16-bit FAT size at zero and uses
  // the 32-bit fields at 32 and 36; a stale 16-bit value would make the sector read as another
  // layout.
  EXPECT_EQ(le16(s, 19), 0);
  EXPECT_EQ(le32(s, 32), 1'000'000u);
  EXPECT_EQ(le16(s, 17), 0);
  EXPECT_EQ(le16(s, 22), 0);
  EXPECT_EQ(le32(s, 36), g.fatBytes / 512);
  EXPECT_EQ(s[16], 2);
  EXPECT_EQ(le16(s, 40), 0);
  EXPECT_EQ(le16(s, 42), 0);
  EXPECT_EQ(le32(s, 44), 2u);
  // The FSInfo sector is 1 and the backup boot sector 6, both inside the 32 reserved sectors.
  EXPECT_EQ(le16(s, 48), 1);
  EXPECT_EQ(le16(s, 50), 6);
  for (int i = 52; i < 64; ++i) EXPECT_EQ(s[i], 0) << i;
  EXPECT_EQ(s[65], 0);
  EXPECT_EQ(s[66], 0x29);
  EXPECT_EQ(IdentifyBootSector(s), FS_FAT32);
}

TEST(FillFat32BootRecord, SmallReservedAreaGetsNoFsInfoOrBackupOutsideIt) {
  VolumeGeometry g = Planned(1'000'000, 4, 4096, 0);
  ASSERT_TRUE(PlanFat32Geometry(g));
  auto s = SourceBoot("FAT32   ", true);
  ASSERT_TRUE(FillFat32BootRecord(g, s, 2));
  // With 4 reserved sectors, numbers 0 to 3, sector 1 still fits but 6 would fall into the FAT, so
  // the backup field becomes 0. With a single reserved sector the FSInfo field becomes 0 too.
  EXPECT_EQ(le16(s, 48), 1);
  EXPECT_EQ(le16(s, 50), 0);
  g.reservedSectors = 1;
  ASSERT_TRUE(FillFat32BootRecord(g, s, 2));
  EXPECT_EQ(le16(s, 48), 0);
}

TEST(FillFatBootRecord, ValuesThatDoNotFitTheirFieldsLeaveTheSector) {
  auto s = SourceBoot("FAT16   ", false);
  const auto before = s;
  // The count of sectors per cluster is one byte, so 256 would be stored as 0; the fill refuses
  // instead.
  VolumeGeometry g = Planned(100000, 1, 512 * 256, 16384);  // 256 sectors per cluster
  g.fatBytes = 512;
  EXPECT_FALSE(FillFat16BootRecord(g, s));
  g = Planned(100000, 1, 2048, 16384);
  g.fatBytes = 512 * 65536;  // 65536 FAT sectors
  EXPECT_FALSE(FillFat16BootRecord(g, s));
  g.fatBytes = 0;
  EXPECT_FALSE(FillFat32BootRecord(g, s, 2));
  // Compared after three refusals, so a fill must check its values before it writes the first
  // byte.
  EXPECT_EQ(s, before);
  g.fatBytes = 512;
  // The layout itself fits now, which leaves the missing byte as the only ground for refusal.
  EXPECT_FALSE(FillFat16BootRecord(g, std::span<std::uint8_t>(s).first(511)));
}

TEST(FillNtfsBootRecord, LastSectorLeftOutAndRecordsEncoded) {
  VolumeGeometry g;
  g.totalSectors = 40960;
  g.clusterBytes = 4096;
  ASSERT_TRUE(PlanNtfsGeometry(g));
  auto s = kvtest::NtfsBoot({});
  // The builder leaves the second MFT position at 0, so a recognisable value is needed to see that
  // it is kept.
  put64(s, 56, 777);
  ASSERT_TRUE(FillNtfsBootRecord(g, s, 0, 0));
  // One less than the 40960 sectors of the partition, since NTFS keeps its backup boot sector in
  // the last one and does not count it.
  EXPECT_EQ(le64(s, 40), 40959u);
  EXPECT_EQ(s[64], 0xF6);
  EXPECT_EQ(s[68], 1);
  EXPECT_EQ(le64(s, 48), 4u);    // 0: kept
  EXPECT_EQ(le64(s, 56), 777u);  // 0: kept
  // With 8 sectors per cluster, 40960 sectors make 5120 clusters, so 5119 is the last one.
  ASSERT_TRUE(FillNtfsBootRecord(g, s, 16, 5119));
  EXPECT_EQ(le64(s, 48), 16u);
  EXPECT_EQ(le64(s, 56), 5119u);

  // Read back, the planned layout is what the destination volume says.
  VolumeGeometry back;
  back.totalSectors = 40960;
  NtfsBootFacts facts;
  ASSERT_EQ(LoadNtfsGeometry(s, back, &facts), CLONE_OK);
  EXPECT_EQ(back.clusterBytes, g.clusterBytes);
  // 0xF6 is -10 as a signed byte, which means 2 to the power of 10 bytes, while a positive code
  // such as the 1 for index records counts clusters.
  EXPECT_EQ(back.mftRecordBytes, 1024u);
  EXPECT_EQ(back.indexRecordBytes, 4096u);
  EXPECT_EQ(facts.mftCluster, 16u);
}

struct RoundTrip {
  int type;
  std::uint64_t total;
  std::uint32_t bytesPerSector;
};

class PlannedFatBootRecord : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(PlannedFatBootRecord, LoadsBackAsThePlannedLayout) {
  const RoundTrip& c = GetParam();
  // FAT32 gets 32 reserved sectors and no fixed root directory; FAT12 and FAT16 get one reserved
  // sector and 512 root entries of 32 bytes.
  VolumeGeometry g = Planned(c.total, c.type == 32 ? 32 : 1, 2048, c.type == 32 ? 0 : 512 * 32);
  g.bytesPerSector = c.bytesPerSector;
  const char* name = c.type == 12 ? "FAT12   " : c.type == 16 ? "FAT16   " : "FAT32   ";
  auto s = SourceBoot(name, c.type == 32);
  // For 4096-byte sectors this appends zeros, and the signature stays at byte 510.
  s.resize(c.bytesPerSector);
  // Stays false for a type that none of the three lines handles, so a mistyped row fails instead
  // of passing untested.
  bool ok = false;
  if (c.type == 12) ok = PlanFat12Geometry(g) && FillFat12BootRecord(g, s);
  if (c.type == 16) ok = PlanFat16Geometry(g) && FillFat16BootRecord(g, s);
  if (c.type == 32) ok = PlanFat32Geometry(g) && FillFat32BootRecord(g, s, 2);
  ASSERT_TRUE(ok);

  VolumeGeometry back;
  // Only the sector size and the total are given to the loader; the values compared below have to
  // come out of the boot sector.
  back.bytesPerSector = c.bytesPerSector;
  back.totalSectors = c.total;
  FatBootFacts facts;
  ASSERT_EQ(c.type == 32 ? LoadFat32Geometry(s, back, &facts) : LoadFat1216Geometry(s, back, &facts), CLONE_OK);
  EXPECT_EQ(back.clusterBytes, g.clusterBytes);
  EXPECT_EQ(back.reservedSectors, g.reservedSectors);
  EXPECT_EQ(back.fatBytes, g.fatBytes);
  EXPECT_EQ(back.fat1Sector, g.fat1Sector);
  EXPECT_EQ(back.fat2Sector, g.fat2Sector);
  EXPECT_EQ(back.rootDirSector, g.rootDirSector);
  EXPECT_EQ(back.rootDirBytes, g.rootDirBytes);
  EXPECT_EQ(back.dataSector, g.dataSector);
  // Data clusters are numbered from 2, so n of them end at n + 1. The loader may allow a higher
  // number but must not lose a planned cluster.
  EXPECT_GE(std::uint64_t{facts.maxCluster}, FatDataClusters(g) + 1);
}

// The totals lie on both sides of 65535, so both total fields are read back, and the 4096-byte
// rows cover positions and sizes counted in larger sectors.
INSTANTIATE_TEST_SUITE_P(Types, PlannedFatBootRecord,
                         ::testing::Values(RoundTrip{12, 4141, 512}, RoundTrip{12, 20000, 512},
                                           RoundTrip{16, 4152, 512}, RoundTrip{16, 2'000'000, 512},
                                           RoundTrip{16, 300'000, 4096}, RoundTrip{32, 66599, 512},
                                           RoundTrip{32, 20'000'000, 512}, RoundTrip{32, 2'000'000, 4096}));

TEST(FillBootPlacement, HiddenSectorsHeadsAndDriveOnlyWithHeads) {
  clFixedDiskDriveWrite destination;
  destination.partitionStart = 0x1'0000'0800ull;  // the field keeps the low 32 bits
  auto s = SourceBoot("FAT16   ", false);
  const auto before = s;
  // The last argument is the offset of the drive number byte, 36 in a FAT12 or FAT16 sector. With
  // heads at 0 nothing is written, not even the hidden sectors.
  FillBootPlacement(destination, s, 36);  // heads 0: unknown geometry
  EXPECT_EQ(s, before);
  destination.heads = 255;
  FillBootPlacement(destination, s, 36);
  // 0x100000800 loses its top bit in the 32-bit field and leaves 0x800.
  EXPECT_EQ(le32(s, 28), 0x800u);
  EXPECT_EQ(le16(s, 26), 255);
  EXPECT_EQ(s[36], 0x80);
  s = before;
  // Offset 0 means that there is no drive number to write, so byte 36 keeps the source's value.
  FillBootPlacement(destination, s, 0);  // NTFS: no drive number
  EXPECT_EQ(s[36], before[36]);
}

}  // namespace
