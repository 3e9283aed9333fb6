// Reading a disk's layout: the MBR chain with its guards against damaged chains, volumes
// without a table, and the GPT with every check a damaged GPT must fail.
#include "engine/plan/disk_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/engine/plan/layout_writers.h"

namespace {
using kvtest::Get32At;
using kvtest::GptImage;
using kvtest::Put32At;
using kvtest::Put64At;
using kvtest::PutRecord;
using kvtest::Slot;
using kvtest::MemoryDisk;

Slot EntryAt(const DiskLayout& layout, std::size_t index) {
  const std::uint8_t* e = layout.table.data() + 16 * index;
  return {e[0], e[4], Get32At(e + 8), Get32At(e + 12)};
}
void ExpectEntry(const DiskLayout& layout, std::size_t index, const Slot& want) {
  ASSERT_LT(16 * index, layout.table.size());
  const Slot got = EntryAt(layout, index);
  EXPECT_EQ(got.boot, want.boot) << "entry " << index;
  EXPECT_EQ(got.type, want.type) << "entry " << index;
  EXPECT_EQ(got.start, want.start) << "entry " << index;
  EXPECT_EQ(got.count, want.count) << "entry " << index;
}

TEST(ReadDiskLayout, MbrChainGivesEveryRecordsEntriesWithAbsoluteStarts) {
  MemoryDisk disk(200000, 512, /*number=*/3);
  PutRecord(disk, 0, {{0x80, 0x83, 2048, 8192}, {0, 0x07, 10240, 8192}, {0, 0x0F, 20480, 100000}});
  PutRecord(disk, 20480, {{0, 0x83, 2048, 4096}, {0, 0x05, 8192, 6144}});
  PutRecord(disk, 28672, {{0, 0x0B, 2048, 4096}});

  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.diskNumber, 3u);
  EXPECT_EQ(layout.bytesPerSector, 512u);
  EXPECT_EQ(layout.totalSectors, 200000u);
  EXPECT_EQ(layout.partitionStyle, kStyleMbr);
  EXPECT_EQ(layout.entryCount, 12u);
  EXPECT_EQ(layout.TableBytes(), 192u);
  ExpectEntry(layout, 0, {0x80, 0x83, 2048, 8192});
  ExpectEntry(layout, 2, {0, 0x0F, 20480, 100000});
  ExpectEntry(layout, 4, {0, 0x83, 22528, 4096});
  ExpectEntry(layout, 5, {0, 0x05, 28672, 6144});  // links count from the first extended partition
  ExpectEntry(layout, 8, {0, 0x0B, 30720, 4096});
  ExpectEntry(layout, 11, {});
}

struct ChainCase {
  const char* what;
  std::function<void(MemoryDisk&)> make;
  std::uint32_t entries;
  std::uint64_t sectors = std::uint64_t{1} << 33;
};

class DamagedChains : public ::testing::TestWithParam<ChainCase> {};

TEST_P(DamagedChains, EndAtTheFirstRecordThatCannotBeTrusted) {
  SCOPED_TRACE(GetParam().what);
  MemoryDisk disk(GetParam().sectors);
  GetParam().make(disk);
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.entryCount, GetParam().entries);
  EXPECT_EQ(layout.TableBytes(), GetParam().entries * 16);
  EXPECT_LE(disk.reads.size(), kMaxExtendedRecords + 2u);
}

// An extended partition at 1000 whose records we lay by hand.
void WithContainer(MemoryDisk& d, std::uint32_t length = 1000000) { PutRecord(d, 0, {{0, 0x0F, 1000, length}}); }

INSTANTIATE_TEST_SUITE_P(
    Chains, DamagedChains,
    ::testing::Values(
        // A link of 0 is not a valid entry, so loops go through the records after the first.
        ChainCase{"record that links to itself",
                  [](MemoryDisk& d) {
                    WithContainer(d);
                    PutRecord(d, 1000, {{0, 0x83, 2048, 1024}, {0, 0x05, 8192, 5000}});
                    PutRecord(d, 9192, {{0, 0x83, 2048, 1024}, {0, 0x05, 8192, 5000}});
                  },
                  12},
        ChainCase{"record that links back to an earlier one",
                  [](MemoryDisk& d) {
                    WithContainer(d);
                    PutRecord(d, 1000, {{0, 0x83, 2048, 1024}, {0, 0x05, 8192, 5000}});
                    PutRecord(d, 9192, {{0, 0x83, 2048, 1024}, {0, 0x05, 16384, 5000}});
                    PutRecord(d, 17384, {{0, 0x83, 2048, 1024}, {0, 0x05, 8192, 5000}});
                  },
                  16},
        ChainCase{"link that leaves the extended partition",
                  [](MemoryDisk& d) {
                    WithContainer(d, 100000);
                    PutRecord(d, 1000, {{0, 0x83, 2048, 1024}, {0, 0x05, 100000, 5000}});
                    PutRecord(d, 101000, {{0, 0x83, 2048, 1024}});
                  },
                  8},
        ChainCase{"chain longer than the record limit",
                  [](MemoryDisk& d) {
                    WithContainer(d, 2000000);
                    for (std::uint32_t k = 0; k < 200; ++k)
                      PutRecord(d, 1000 + 4096 * k, {{0, 0x83, 2048, 1024}, {0, 0x05, 4096 * (k + 1), 4096}});
                  },
                  (1 + kMaxExtendedRecords) * 4},
        ChainCase{"logical partition starting past 32 bits",
                  [](MemoryDisk& d) {
                    PutRecord(d, 0, {{0, 0x07, 2048, 4096}, {0, 0x0F, 0xFFFF0000u, 0xFFFF}});
                    PutRecord(d, 0xFFFF0000u, {{0, 0x83, 0x20000, 16}});
                  },
                  4},
        ChainCase{"logical partition ending past 32 bits",
                  [](MemoryDisk& d) {
                    PutRecord(d, 0, {{0, 0x07, 2048, 4096}, {0, 0x0F, 0xFFFF0000u, 0xFFFF}});
                    PutRecord(d, 0xFFFF0000u, {{0, 0x83, 2048, 0x20000}});
                  },
                  4},
        ChainCase{"primary partition ending past 32 bits",
                  [](MemoryDisk& d) { PutRecord(d, 0, {{0, 0x07, 2048, 0xFFFFFFFFu}}); }, 0},
        ChainCase{"record without its signature",
                  [](MemoryDisk& d) {
                    WithContainer(d);
                    d.Sector(1000)[446 + 4] = 0x83;
                  },
                  4},
        ChainCase{"extended partition past the disk's end",
                  [](MemoryDisk& d) { PutRecord(d, 0, {{0, 0x0F, 200000, 16}}); }, 4, 100000}));

struct VolumeCase {
  const char* what;
  const char* oem;
  std::size_t nameAt;
  const char* name;
  std::uint8_t kind;
};

class TablelessVolumes : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(TablelessVolumes, BecomeOneEntryTypedByTheirKind) {
  const VolumeCase& c = GetParam();
  SCOPED_TRACE(c.what);
  MemoryDisk disk(81920);
  kvtest::PutBootSector(disk, 0, c.oem, c.nameAt, c.name);
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleNone);
  EXPECT_EQ(layout.entryCount, 1u);
  ASSERT_EQ(layout.TableBytes(), 16u);
  ExpectEntry(layout, 0, {0, c.kind, 0, 81920});
}

INSTANTIATE_TEST_SUITE_P(Kinds, TablelessVolumes,
                         ::testing::Values(VolumeCase{"fat12", "mkfs.fat", 54, "FAT12   ", 1},
                                           VolumeCase{"fat16", "mkfs.fat", 54, "FAT16   ", 6},
                                           VolumeCase{"fat32", "mkfs.fat", 82, "FAT32   ", 12},
                                           VolumeCase{"ntfs", "NTFS    ", 0, nullptr, 7},
                                           VolumeCase{"exfat", "EXFAT   ", 0, nullptr, 13}));

TEST(ReadDiskLayout, TablelessVolumeOfMoreThan32BitsKeepsTheLargestLength) {
  MemoryDisk disk((std::uint64_t{1} << 32) + 100);
  kvtest::PutBootSector(disk, 0, "mkfs.fat", 82, "FAT32   ");
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleNone);
  ExpectEntry(layout, 0, {0, 12, 0, 0xFFFFFFFFu});
}

TEST(ReadDiskLayout, EmptyMbrIsAnMbrWithFourEmptyEntries) {
  MemoryDisk disk(1000);
  PutRecord(disk, 0, {});
  disk.Sector(0)[3] = 'X';  // boot code, no volume
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleMbr);
  EXPECT_EQ(layout.entryCount, 4u);
  EXPECT_EQ(layout.table, std::vector<std::uint8_t>(64, 0));
}

TEST(ReadDiskLayout, BlankDiskHasNoTable) {
  MemoryDisk disk(1000);
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleNone);
  EXPECT_EQ(layout.entryCount, 0u);
  EXPECT_TRUE(layout.table.empty());
}

TEST(ReadDiskLayout, UnusableSectorSizeReadsNothing) {
  for (std::uint32_t size : {0u, 256u, 131072u}) {
    MemoryDisk disk(1000, size);
    const DiskLayout layout = ReadDiskLayout(disk);
    EXPECT_EQ(layout.bytesPerSector, size);
    EXPECT_EQ(layout.partitionStyle, kStyleNone);
    EXPECT_TRUE(layout.table.empty());
    EXPECT_EQ(disk.reads.size(), 0u) << size;
  }
}

// --- GPT -------------------------------------------------------------------------------

GptImage TwoPartitions(std::uint64_t total, std::uint32_t sectorSize = 512) {
  GptImage g;
  g.sectorSize = sectorSize;
  g.totalSectors = total;
  g.Lay({{2048, 10239}, {10240, 30000}});
  return g;
}

TEST(ReadDiskLayout, ValidGptBecomesHeadersAndArray) {
  for (std::uint32_t size : {512u, 4096u}) {
    SCOPED_TRACE(size);
    MemoryDisk disk(100000, size);
    const GptImage g = TwoPartitions(100000, size);
    g.Store(disk);
    const DiskLayout layout = ReadDiskLayout(disk);
    ASSERT_EQ(layout.partitionStyle, kStyleGpt);
    EXPECT_EQ(layout.entryCount, 4u);
    ASSERT_EQ(layout.TableBytes(), 1024u + 16384u);
    EXPECT_TRUE(std::equal(g.primary.begin(), g.primary.end(), layout.table.begin()));
    EXPECT_TRUE(std::equal(g.backup.begin(), g.backup.end(), layout.table.begin() + 512));
    EXPECT_TRUE(std::equal(g.array.begin(), g.array.end(), layout.table.begin() + 1024));
  }
}

TEST(ReadDiskLayout, GptWhoseBackupLiesBeforeTheDiskEndIsAccepted) {
  // What a GPT copied sector for sector from a smaller disk looks like.
  MemoryDisk disk(150000);
  GptImage g = TwoPartitions(100000);
  g.protectiveCount = 0xFFFFFFFFu;
  g.Store(disk);
  EXPECT_EQ(ReadDiskLayout(disk).partitionStyle, kStyleGpt);
}

struct GptCase {
  const char* what;
  std::function<void(GptImage&)> damage;  // on a sealed image; reseal to keep CRCs right
  std::uint32_t entryCount = 128, entrySize = 128;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> parts = {{2048, 10239}, {10240, 30000}};
};

class DamagedGpts : public ::testing::TestWithParam<GptCase> {};

TEST_P(DamagedGpts, LeaveTheDiskAnMbrDisk) {
  const GptCase& c = GetParam();
  SCOPED_TRACE(c.what);
  constexpr std::uint64_t kTotal = 100000;
  MemoryDisk disk(kTotal);
  GptImage g;
  g.totalSectors = kTotal;
  g.entryCount = c.entryCount;
  g.entrySize = c.entrySize;
  g.Lay(c.parts);
  if (c.damage) c.damage(g);
  g.Store(disk);
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleMbr);
  EXPECT_EQ(layout.entryCount, 4u);
  ExpectEntry(layout, 0, {0, 0xEE, 1, kTotal - 1});
}

void Reseal(GptImage& g) { g.Seal(); }

INSTANTIATE_TEST_SUITE_P(
    Checks, DamagedGpts,
    ::testing::Values(
        GptCase{"entries below 128 bytes", nullptr, 256, 64},
        GptCase{"entry size not a multiple of 8", nullptr, 128, 132},
        GptCase{"array over 1 MiB", nullptr, 8200, 128, {{4096, 10239}, {10240, 30000}}},
        GptCase{"array not in whole 512-byte units", nullptr, 3, 128},
        GptCase{"primary header CRC wrong", [](GptImage& g) { g.primary[16] ^= 1; }},
        GptCase{"backup header CRC wrong", [](GptImage& g) { g.backup[16] ^= 1; }},
        GptCase{"backup array differs",
                [](GptImage& g) {
                  g.backupArray[40] ^= 1;
                  Reseal(g);
                }},
        GptCase{"array CRC wrong in both headers",
                [](GptImage& g) {
                  g.primary[88] ^= 1;
                  g.backup[88] ^= 1;
                  GptImage::SealHeader(g.primary);
                  GptImage::SealHeader(g.backup);
                }},
        GptCase{"partition before the first usable sector", nullptr, 128, 128, {{20, 1000}}},
        GptCase{"partition after the last usable sector", nullptr, 128, 128, {{2048, 99990}}},
        GptCase{"partition ending before it starts", nullptr, 128, 128, {{5000, 4000}}},
        GptCase{"primary header not at LBA 1",
                [](GptImage& g) {
                  Put64At(&g.primary[24], 5);
                  Put64At(&g.backup[32], 5);
                  Reseal(g);
                }},
        GptCase{"array not at LBA 2",
                [](GptImage& g) {
                  Put64At(&g.primary[72], 3);
                  Reseal(g);
                }},
        GptCase{"backup past the disk's end",
                [](GptImage& g) {
                  Put64At(&g.primary[32], 100000);
                  Reseal(g);
                }},
        GptCase{"first usable sector not after the array",
                [](GptImage& g) {
                  Put64At(&g.primary[40], 40);
                  Put64At(&g.backup[40], 40);
                  Reseal(g);
                }},
        GptCase{"headers of different disks",
                [](GptImage& g) {
                  g.backup[56] ^= 0xFF;
                  Reseal(g);
                }},
        GptCase{"header larger than a header may be",
                [](GptImage& g) {
                  Put32At(&g.primary[12], 513);
                  Put32At(&g.backup[12], 513);
                  Reseal(g);
                }}));

TEST(ReadDiskLayout, GptNeedsAProtectiveMbr) {
  MemoryDisk disk(100000);
  TwoPartitions(100000).Store(disk);
  PutRecord(disk, 0, {{0, 0xEE, 1, 5000}});
  const DiskLayout layout = ReadDiskLayout(disk);
  EXPECT_EQ(layout.partitionStyle, kStyleMbr);
}

}  // namespace
