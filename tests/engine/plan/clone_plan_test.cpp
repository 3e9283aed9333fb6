// Planning the destination's layout, deciding whether a source fits a destination, and
// writing the planned layout.
#include "engine/plan/clone_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/volume/volume_kind.h"
#include "tests/engine/plan/layout_writers.h"

namespace {
using kvtest::Get32At;
using kvtest::Get64At;
using kvtest::GptImage;
using kvtest::PutRecord;
using kvtest::Slot;
using kvtest::MemoryDisk;

// Each slot becomes one entry of 16 bytes, and an empty slot still takes its place, so entry
// numbers follow the order of the list. The entry count and the table's size agree here; a test
// that wants them to differ changes one afterwards.
DiskLayout Layout(std::uint8_t style, std::uint64_t total, const std::vector<Slot>& slots, std::uint32_t bps = 512) {
  DiskLayout layout;
  layout.diskNumber = 1;
  layout.bytesPerSector = bps;
  layout.totalSectors = total;
  layout.partitionStyle = style;
  layout.entryCount = static_cast<std::uint32_t>(slots.size());
  layout.table.assign(slots.size() * 16, 0);
  for (std::size_t i = 0; i < slots.size(); ++i) kvtest::PutSlots(layout.table.data() + 16 * i, {slots[i]});
  return layout;
}
// Style and table keep their defaults, so a test can see whether planning has filled them.
DiskLayout Destination(std::uint64_t total, std::uint32_t bps = 512) {
  DiskLayout d;
  d.diskNumber = 2;
  d.bytesPerSector = bps;
  d.totalSectors = total;
  return d;
}
// The entry has its boot flag at byte 0, type at 4, first sector at 8 and sector count at 12. The
// table must hold at least 16 bytes.
Slot FirstEntry(const DiskLayout& layout) {
  const std::uint8_t* e = layout.table.data();
  return {e[0], e[4], Get32At(e + 8), Get32At(e + 12)};
}

// A GPT layout as ReadDiskLayout gives it, for a source of `total` sectors.
DiskLayout GptLayout(std::uint64_t total, std::uint32_t bps = 512) {
  // Both ends of a range are inclusive: the partitions have 8192 and 19761 sectors, and the second
  // ends right before sector 30001. The total must leave room after that for the backup array and
  // header.
  MemoryDisk disk(total, bps);
  GptImage g;
  g.sectorSize = bps;
  g.totalSectors = total;
  g.Lay({{2048, 10239}, {10240, 30000}});
  g.Store(disk);
  return ReadDiskLayout(disk);  // its GPT reading has tests of its own
}

// --- PlanDestinationLayout -----------------------------------------------------------

TEST(PlanDestinationLayout, TableSourcesGiveTheirTableUnchanged) {
  const DiskLayout mbr = Layout(kStyleMbr, 100000, {{0x80, 0x07, 2048, 8192}, {}, {}, {}});
  for (const DiskLayout& source : {mbr, GptLayout(100000)}) {
    // The destination is larger than the source and has another disk number, so the checks below
    // also show that planning copies the table but leaves the destination's own identity and size
    // alone.
    DiskLayout destination = Destination(300000);
    ASSERT_TRUE(PlanDestinationLayout(source, destination));
    EXPECT_EQ(destination.partitionStyle, source.partitionStyle);
    EXPECT_EQ(destination.entryCount, source.entryCount);
    EXPECT_EQ(destination.table, source.table);
    EXPECT_EQ(destination.diskNumber, 2u);
    EXPECT_EQ(destination.totalSectors, 300000u);
  }
}

// The length is that of the whole source volume in sectors, while want holds the entry expected
// after any cut to the destination's size.
struct TablelessCase {
  const char* what;
  std::uint8_t kind;
  std::uint32_t length;
  std::uint64_t destinationSectors;
  Slot want;
};

class TablelessPlans : public ::testing::TestWithParam<TablelessCase> {};

TEST_P(TablelessPlans, BecomeOnePartitionAtSector63) {
  const TablelessCase& c = GetParam();
  SCOPED_TRACE(c.what);
  // A disk without a table is described by a single entry that starts at sector 0 and has the
  // volume's kind in place of a partition type.
  const DiskLayout source = Layout(kStyleNone, c.length, {{0, c.kind, 0, c.length}});
  DiskLayout destination = Destination(c.destinationSectors);
  ASSERT_TRUE(PlanDestinationLayout(source, destination));
  EXPECT_EQ(destination.partitionStyle, kStyleMbr);
  // A planned MBR has all four primary entries, 64 bytes in total, even though only the first is
  // used.
  EXPECT_EQ(destination.entryCount, 4u);
  ASSERT_EQ(destination.TableBytes(), 64u);
  const Slot e = FirstEntry(destination);
  EXPECT_EQ(e.type, c.want.type);
  EXPECT_EQ(e.start, c.want.start);
  EXPECT_EQ(e.count, c.want.count);
  EXPECT_TRUE(std::all_of(destination.table.begin() + 16, destination.table.end(), [](auto b) { return b == 0; }));
}

// The volume moves to sector 63, so on a disk of 81920 sectors only 81920 - 63 = 81857 remain for
// it. For the large cases, 63 + 0xFFFFFFF0 is 2^32 + 47: this passes the end of a disk with 2^32 +
// 20 sectors, which cuts the count to 0xFFFFFFD5, but fits one with 2^32 + 100.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TablelessPlans,
    ::testing::Values(TablelessCase{"fat16 onto a larger disk", FS_FAT16, 81920, 200000, {0, 0x06, 63, 81920}},
                      TablelessCase{"fat32 onto a disk of its size is cut at the end", FS_FAT32, 81920, 81920,
                                    {0, 0x0C, 63, 81920 - 63}},
                      TablelessCase{"ntfs", FS_NTFS, 81920, 90000, {0, 0x07, 63, 81920}},
                      TablelessCase{"exfat gets the exfat partition type", FS_EXFAT, 81920, 90000,
                                    {0, 0x07, 63, 81920}},
                      // Past 2^32 sectors too: a partition past the disk's end would not exist.
                      TablelessCase{"a destination past 2^32 cuts too", FS_FAT32, 0xFFFFFFF0u, (1ull << 32) + 20,
                                    {0, 0x0C, 63, static_cast<std::uint32_t>((1ull << 32) + 20 - 63)}},
                      TablelessCase{"a destination past 2^32 with room", FS_FAT32, 0xFFFFFFF0u, (1ull << 32) + 100,
                                    {0, 0x0C, 63, 0xFFFFFFF0u}}));

TEST(PlanDestinationLayout, TablelessSourcesWithoutAPlanLeaveTheDestinationAlone) {
  // Each source fails for its own reason: there is no entry to place, 2^32 does not fit the 32-bit
  // count of an MBR entry, a start at sector 63 leaves no sector on a disk of 63, and style 7 is
  // none of the known ones.
  struct Case {
    const char* what;
    DiskLayout source;
    std::uint64_t destinationSectors;
  } cases[] = {
      {"no volume", Layout(kStyleNone, 1000, {}), 100000},
      {"2^32 sectors", Layout(kStyleNone, 1ull << 32, {{0, FS_FAT32, 0, 0xFFFFFFFFu}}), 1ull << 33},
      {"destination of 63 sectors", Layout(kStyleNone, 50, {{0, FS_FAT12, 0, 50}}), 63},
      {"unknown style", Layout(7, 1000, {{0, 0x07, 1, 10}}), 100000},
  };
  for (const Case& c : cases) {
    // A fresh destination for each case makes the empty style and table below proof that a refused
    // plan has written nothing into it.
    DiskLayout destination = Destination(c.destinationSectors);
    EXPECT_FALSE(PlanDestinationLayout(c.source, destination)) << c.what;
    EXPECT_EQ(destination.partitionStyle, kStyleNone) << c.what;
    EXPECT_TRUE(destination.table.empty()) << c.what;
  }
}

// --- CanClone ------------------------------------------------------------------------

struct CloneCase {
  // The kind of the first entry comes last and has a default, so only the cases about dynamic
  // disks need to give it.
  const char* what;
  DiskLayout source;
  std::uint32_t destinationBps;
  std::uint64_t destinationSectors;
  CloneRefusal refusal;
  std::uint8_t kindOfFirst = FS_NTFS;
};

class CanCloneCases : public ::testing::TestWithParam<CloneCase> {};

TEST_P(CanCloneCases, Decide) {
  const CloneCase& c = GetParam();
  SCOPED_TRACE(c.what);
  clPartitionEntryList source;
  ASSERT_TRUE(source.Load(c.source));
  // The test sets the kinds by hand in place of identifying the volumes. The first entry is set
  // after this loop, which would otherwise overwrite it.
  for (auto& e : source.entries)
    if (e->entryKind == EntryKind::Partition) e->fsKind = FS_NTFS;
  if (!source.entries.empty()) source.entries[0]->fsKind = c.kindOfFirst;
  const bool can = c.refusal == CloneRefusal::kNone;
  // The same question is asked by numbers, by a disk and through CheckClone, and the three answers
  // must agree.
  EXPECT_EQ(CanClone(source, c.destinationBps, c.destinationSectors), can);
  MemoryDisk destination(c.destinationSectors, c.destinationBps);
  EXPECT_EQ(CanClone(source, destination), can);
  const CloneCheck check = CheckClone(source, c.destinationBps, c.destinationSectors);
  EXPECT_EQ(check.refusal, c.refusal);
  EXPECT_EQ(check.destinationSectors, c.destinationSectors);
}

// The partitions end at sectors 10240 and 50000, so 50000 is the smallest destination that holds
// them.
const DiskLayout kMbr = Layout(kStyleMbr, 100000, {{0, 0x07, 2048, 8192}, {0, 0x07, 40000, 10000}});
// The last partition ends at 30001 and the array takes 32 sectors: 30034 sectors fit.
const DiskLayout kGpt = GptLayout(100000);

// The layout is taken by value, so the shared constants stay without a fault for the other cases.
DiskLayout WithFault(DiskLayout layout) {
  layout.fault = "the extended boot record at LBA 20480 cannot be read";
  return layout;
}

// Several cases fix which refusal wins when more than one applies: a dynamic disk is reported
// before differing sector sizes and before a lack of space. Type 0x42 is enough for that, even
// with the kind set to NTFS. The tiny partition ends at 99000 + 40 = 99040, one sector past its
// destination. A tableless volume fits a disk of its own size because its plan is cut at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanCloneCases,
    ::testing::Values(
        CloneCase{"mbr, destination ends at the last partition", kMbr, 512, 50000, CloneRefusal::kNone},
        CloneCase{"mbr, one sector short", kMbr, 512, 49999, CloneRefusal::kDestinationTooSmall},
        CloneCase{"mbr, destination of another sector size", kMbr, 4096, 1000000, CloneRefusal::kSectorSizesDiffer},
        CloneCase{"dynamic disk by its type byte, not yet identified",
                  Layout(kStyleMbr, 100000, {{0, 0x07, 2048, 8192}, {0, 0x42, 20000, 8192}}), 512, 200000,
                  CloneRefusal::kDynamicDisk},
        CloneCase{"dynamic disk by its kind", kMbr, 512, 200000, CloneRefusal::kDynamicDisk, FS_DYNAMIC},
        CloneCase{"dynamic disk before sector sizes", kMbr, 4096, 10, CloneRefusal::kDynamicDisk, FS_DYNAMIC},
        CloneCase{"no partition", Layout(kStyleMbr, 100000, {{}, {}, {}, {}}), 512, 200000,
                  CloneRefusal::kNoPartition},
        CloneCase{"tiny partition at the end still counts",
                  Layout(kStyleMbr, 100000, {{0, 0x07, 2048, 8192}, {0, 0x83, 99000, 40}}), 512, 99039,
                  CloneRefusal::kDestinationTooSmall},
        CloneCase{"gpt, room for the backup array and header", kGpt, 512, 30034, CloneRefusal::kNone},
        CloneCase{"gpt, one sector short of the backup", kGpt, 512, 30033, CloneRefusal::kNoRoomForGptBackup},
        CloneCase{"gpt, short of the last partition and its backup header", kGpt, 512, 30001,
                  CloneRefusal::kDestinationTooSmall},
        CloneCase{"mbr whose table has a fault, onto any destination", WithFault(kMbr), 512, 1000000,
                  CloneRefusal::kSourceLayoutFault},
        CloneCase{"gpt whose table has a fault", WithFault(kGpt), 512, 1000000, CloneRefusal::kSourceLayoutFault},
        CloneCase{"tableless onto a disk of its size", Layout(kStyleNone, 81920, {{0, 0x06, 0, 81920}}), 512, 81920,
                  CloneRefusal::kNone},
        CloneCase{"tableless onto a disk of 63 sectors", Layout(kStyleNone, 50, {{0, 0x01, 0, 50}}), 512, 63,
                  CloneRefusal::kDestinationTooSmall},
        CloneCase{"tableless of 2^32 sectors",
                  Layout(kStyleNone, 1ull << 32, {{0, 0x0C, 0, 0xFFFFFFFFu}}), 512, 1ull << 33,
                  CloneRefusal::kNoPlan}));

TEST(CheckClone, ARefusalForSizeTellsWhereThePartitionsEnd) {
  clPartitionEntryList source;
  ASSERT_TRUE(source.Load(kMbr));
  // The size is 1000 sectors short of the end of the second partition, 40000 + 10000 = 50000.
  const CloneCheck check = CheckClone(source, 512, 49000);
  EXPECT_EQ(check.refusal, CloneRefusal::kDestinationTooSmall);
  EXPECT_EQ(check.partitionsEnd, 50000u);
  EXPECT_EQ(check.destinationSectors, 49000u);
}

TEST(CheckClone, APartitionEndingPastSixtyFourBitsIsNoPlanAndNoEnd) {
  clPartitionEntryList source;
  ASSERT_TRUE(source.Load(kMbr));
  // Index 1 is the second partition, which starts at 40000. Adding 2^64 - 1 to that wraps around
  // to 39999, a small number that would seem to fit the destination.
  for (auto& e : source.entries)
    if (e->entryKind == EntryKind::Partition && e->partitionIndex == 1) e->length = ~std::uint64_t{0};
  const CloneCheck check = CheckClone(source, 512, 200000);
  EXPECT_EQ(check.refusal, CloneRefusal::kNoPlan);
  EXPECT_EQ(check.partitionsEnd, 10240u) << "only the first partition's end is a number";
  // Even the largest size that can be given does not make such a source acceptable.
  EXPECT_FALSE(CanClone(source, 512, ~std::uint64_t{0}));
}

// --- WriteDiskLayout -----------------------------------------------------------------

TEST(WriteDiskLayout, MbrGoesThroughTheSetLayoutRequest) {
  MemoryDisk disk(200000);
  // The first four entries are the MBR's own, with an extended partition at 20000. The next four
  // come from its boot record and describe the logical partition at 22048, which lies inside it.
  const DiskLayout planned = Layout(kStyleMbr, 200000, {{0x80, 0x07, 2048, 8192}, {}, {0, 0x05, 20000, 9000}, {},
                                                        {0, 0x83, 22048, 4000}, {}, {}, {}});
  ASSERT_TRUE(WriteDiskLayout(disk, planned, 0xA1B2C3D4));
  ASSERT_EQ(disk.layoutCalls.size(), 1u);
  EXPECT_EQ(disk.layoutCalls[0].signature, 0xA1B2C3D4u);
  EXPECT_EQ(disk.layoutCalls[0].entryCount, 8u);
  EXPECT_EQ(disk.layoutCalls[0].entries, planned.table);
  EXPECT_EQ(disk.layoutCalls[0].bytesPerSector, 512u);
  // The MBR is left to the layout request alone; no sector is written directly.
  EXPECT_TRUE(disk.writes.empty());

  disk.layoutResult = false;
  EXPECT_FALSE(WriteDiskLayout(disk, planned, 1));
  DiskLayout broken = planned;
  // The table still has 128 bytes, enough for 8 entries, while the count now says 9.
  broken.entryCount = 9;
  EXPECT_FALSE(WriteDiskLayout(disk, broken, 1));
  // The two calls are the one that succeeded and the one whose result was set to false; the broken
  // table added none.
  EXPECT_EQ(disk.layoutCalls.size(), 2u) << "a table that does not match its count is not sent";
}

TEST(WriteDiskLayout, NoTableWritesNothing) {
  MemoryDisk disk(1000);
  // Having no table to write counts as success. A tableless source needs its layout planned first
  // to get a partition on the destination.
  EXPECT_TRUE(WriteDiskLayout(disk, Layout(kStyleNone, 1000, {{0, 0x06, 0, 1000}}), 1));
  EXPECT_TRUE(disk.writes.empty());
  EXPECT_TRUE(disk.layoutCalls.empty());
}

struct GptWrite {
  std::uint32_t bps;
  std::uint64_t sourceSectors, destinationSectors;
};

class GptWrites : public ::testing::TestWithParam<GptWrite> {};

TEST_P(GptWrites, MoveTheBackupToTheNewEndAndKeepThePartitions) {
  const GptWrite& c = GetParam();
  const DiskLayout source = GptLayout(c.sourceSectors, c.bps);
  ASSERT_EQ(source.partitionStyle, kStyleGpt);
  DiskLayout planned = Destination(c.destinationSectors, c.bps);
  // The planned table is still the source's, with the backup at the old end. The new positions are
  // worked out when the layout is written.
  ASSERT_TRUE(PlanDestinationLayout(source, planned));
  MemoryDisk disk(c.destinationSectors, c.bps);
  ASSERT_TRUE(WriteDiskLayout(disk, planned, 0x0BADCAFE));

  ASSERT_EQ(disk.layoutCalls.size(), 1u);
  const auto& mbr = disk.layoutCalls[0];
  EXPECT_EQ(mbr.signature, 0x0BADCAFEu);
  ASSERT_EQ(mbr.entryCount, 4u);
  // The only entry is the protective one of type 0xEE. It starts at sector 1 and has the largest
  // possible count, whatever the size of the disk.
  EXPECT_EQ(mbr.entries[4], 0xEE);
  EXPECT_EQ(Get32At(&mbr.entries[8]), 1u);
  EXPECT_EQ(Get32At(&mbr.entries[12]), 0xFFFFFFFFu);

  // Read back by hand: backup header in the last sector, its array right before it.
  const std::uint64_t arraySectors = 16384 / c.bps;
  // The array of 16384 bytes takes 32 sectors of 512 or 4 of 4096. On 250000 sectors of 512 the
  // backup header is at 249999, its array starts at 249967 and the last usable sector is 249966.
  const std::uint64_t last = c.destinationSectors - 1;
  const std::uint8_t* backup = disk.Sector(last);
  EXPECT_EQ(std::string(backup, backup + 8), "EFI PART");
  // In a GPT header, offset 24 holds its own sector, 32 that of the other header, 48 the last
  // usable sector and 72 the start of its array. The two headers therefore name each other.
  EXPECT_EQ(Get64At(&backup[24]), last);
  EXPECT_EQ(Get64At(&backup[32]), 1u);
  EXPECT_EQ(Get64At(&backup[72]), last - arraySectors);
  EXPECT_EQ(Get64At(&backup[48]), last - arraySectors - 1);
  const std::uint8_t* primary = disk.Sector(1);
  EXPECT_EQ(Get64At(&primary[32]), last);
  // Offset 40 is the first usable sector, right after the MBR, the header and the array: 2 + 32 =
  // 34 with 512-byte sectors and 2 + 4 = 6 with 4096.
  EXPECT_EQ(Get64At(&primary[40]), 2 + arraySectors);
  EXPECT_EQ(Get64At(&primary[48]), last - arraySectors - 1);
  EXPECT_TRUE(std::equal(primary + 56, primary + 72, source.table.begin() + 56)) << "disk GUID kept";

  // And through the reader: a valid GPT with the source's partitions at the same sectors.
  const DiskLayout back = ReadDiskLayout(disk);
  ASSERT_EQ(back.partitionStyle, kStyleGpt);
  // In the table the partition entries start at byte 1024 for either sector size. The header in
  // front of them is left out of the comparison because its positions have changed with the disk's
  // end.
  EXPECT_TRUE(std::equal(back.table.begin() + 1024, back.table.end(), source.table.begin() + 1024,
                         source.table.end()));
}

// The sizes cover a larger destination, one of equal size where the backup stays in place, and
// sectors of 4096 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, GptWrites,
                         ::testing::Values(GptWrite{512, 100000, 250000}, GptWrite{512, 100000, 100000},
                                           GptWrite{4096, 40000, 90000}));

TEST(WriteDiskLayout, GptCarriesThePreviousDiskGuidWhenGiven) {
  const DiskLayout source = GptLayout(100000);
  DiskLayout planned = Destination(150000);
  ASSERT_TRUE(PlanDestinationLayout(source, planned));
  MemoryDisk disk(150000);
  const DiskGuid previous{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ASSERT_TRUE(WriteDiskLayout(disk, planned, 7, previous));
  // This reads the GUID through the primary header. The backup in the last sector is checked
  // separately below, as both copies must have the same one.
  DiskGuid got{};
  ASSERT_TRUE(ReadGptDiskGuid(disk, got));
  EXPECT_EQ(got, previous);
  const std::uint8_t* backup = disk.Sector(149999);
  EXPECT_TRUE(std::equal(previous.begin(), previous.end(), backup + 56));
  // The header's checksum covers the GUID, so it has to be computed after the GUID is replaced for
  // the disk to still read as GPT.
  EXPECT_EQ(ReadDiskLayout(disk).partitionStyle, kStyleGpt);
  EXPECT_TRUE(std::equal(source.table.begin() + 56, source.table.begin() + 72, planned.table.begin() + 56))
      << "the plan itself is not changed by writing it";
}

TEST(WriteDiskLayout, GptThatDoesNotFitWritesNothing) {
  const DiskLayout source = GptLayout(100000);
  struct Case {
    const char* what;
    std::uint64_t sectors;
    // The partitions with their backup need 30001 + 32 + 1 = 30034 sectors, one more than the
    // first case has. In the second, the plan has 512-byte sectors and the disk 4096.
    std::uint32_t bps;
  } cases[] = {{"backup would overlap the last partition", 30033, 512}, {"other sector size", 100000, 4096}};
  for (const Case& c : cases) {
    DiskLayout planned = Destination(c.sectors);
    // Planning succeeds in both cases, so it is the writing that has to refuse.
    ASSERT_TRUE(PlanDestinationLayout(source, planned));
    MemoryDisk disk(c.sectors, c.bps);
    EXPECT_FALSE(WriteDiskLayout(disk, planned, 1)) << c.what;
    // The refusal must come before the first write, so that the disk keeps what it had.
    EXPECT_TRUE(disk.writes.empty()) << c.what;
    EXPECT_TRUE(disk.layoutCalls.empty()) << c.what;
  }
}

TEST(WriteDiskLayout, GptFailsWhenAWriteFails) {
  const DiskLayout source = GptLayout(100000);
  DiskLayout planned = Destination(100000);
  ASSERT_TRUE(PlanDestinationLayout(source, planned));
  MemoryDisk disk(100000);
  disk.writeEnd = 0;  // every write fails
  // The GPT is written first and the protective MBR requested only after that has succeeded, so a
  // failed write must leave the list of requests empty.
  EXPECT_FALSE(WriteDiskLayout(disk, planned, 1));
  EXPECT_TRUE(disk.layoutCalls.empty()) << "no protective MBR over a GPT that is not there";
}

TEST(ReadGptDiskGuid, NeedsAProtectiveMbrAndAValidHeader) {
  MemoryDisk disk(100000);
  GptImage g;
  g.totalSectors = 100000;
  g.Lay({{2048, 4095}});
  g.Store(disk);
  DiskGuid guid{};
  ASSERT_TRUE(ReadGptDiskGuid(disk, guid));
  EXPECT_EQ(guid, g.diskGuid);
  // Byte 16 belongs to the header's own checksum, so one flipped bit makes the header invalid
  // while the GUID in it is still intact.
  disk.Sector(1)[16] ^= 1;
  EXPECT_FALSE(ReadGptDiskGuid(disk, guid));
  MemoryDisk mbr(100000);
  // The only partition has type 0x07, so there is no protective entry to announce a GPT.
  PutRecord(mbr, 0, {{0, 0x07, 2048, 1000}});
  EXPECT_FALSE(ReadGptDiskGuid(mbr, guid));
}

}  // namespace
