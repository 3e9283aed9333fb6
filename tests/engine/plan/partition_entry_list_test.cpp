// A disk row's entries: which segments are shown, which entries survive a reload, the
// kinds read from each partition, and the planned row linked to its source.
#include "engine/plan/partition_entry_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/volume/volume_kind.h"
#include "tests/engine/plan/layout_writers.h"

namespace {
using kvtest::PutRecord;
using kvtest::Slot;
using kvtest::MemoryDisk;

// Loads hand-made partition tables into a clPartitionEntryList and checks which entries come out
// and which PartitionEntry objects outlive a second load. MbrLayout feeds Load directly, while the
// later tests write a record to a MemoryDisk and go through Refresh, which also sets fsKind.
// ShownOf reduces entries to plain values for comparison; survival is checked by address, with
// pointers taken before the reload. The PlannedList tests must refresh the source list before
// LoadPlan, because planned entries point at the source's entries.
DiskLayout MbrLayout(std::uint64_t total, const std::vector<Slot>& slots) {
  DiskLayout layout;
  layout.diskNumber = 4;
  layout.bytesPerSector = 512;
  layout.totalSectors = total;
  layout.partitionStyle = kStyleMbr;
  layout.entryCount = static_cast<std::uint32_t>(slots.size());
  layout.table.assign(slots.size() * 16, 0);
  for (std::size_t i = 0; i < slots.size(); ++i) kvtest::PutSlots(layout.table.data() + 16 * i, {slots[i]});
  return layout;
}

// The values of an entry that are compared; the defaulted equality lets a whole vector be checked
// with one EXPECT_EQ.
struct Shown {
  EntryKind kind;
  std::uint32_t index;
  std::uint64_t start, length;
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "{kind " << int(s.kind) << ", " << s.start << "+" << s.length << "}";
}
std::vector<Shown> ShownOf(const clPartitionEntryList& list) {
  std::vector<Shown> out;
  for (const auto& e : list.entries) out.push_back({e->entryKind, e->partitionIndex, e->start, e->length});
  return out;
}

TEST(PartitionEntryList, ShowsEveryPartitionButNoSmallGapOrShortUnusedArea) {
  // A 40-sector partition, a 10-sector gap, a 64-sector partition, an unused area, and a
  // tail of 63 sectors (hidden) or 64 (shown).
  for (std::uint64_t tail : {63u, 64u}) {
    SCOPED_TRACE(tail);
    clPartitionEntryList list;
    ASSERT_TRUE(list.Load(MbrLayout(21000 + tail, {{0, 0x83, 2048, 40}, {0, 0x83, 2098, 64}, {0, 0x07, 20000, 1000}})));
    // The 2048 sectors before the first partition and the 10 between 2088 and 2098 are small gaps
    // and get no entry. The second partition ends at 2098 + 64 = 2162, which leaves 20000 - 2162 =
    // 17838 unused sectors.
    std::vector<Shown> want = {{EntryKind::Partition, 0, 2048, 40},
                               {EntryKind::Partition, 1, 2098, 64},
                               {EntryKind::Unused, kNoPartitionIndex, 2162, 17838},
                               {EntryKind::Partition, 2, 20000, 1000}};
    // A tail of 64 sectors is far shorter than many a small gap and still counts as unused: the
    // small-gap limit applies to space in front of a partition, not to what remains after the last
    // one.
    if (tail == 64) want.push_back({EntryKind::Unused, kNoPartitionIndex, 21000, 64});
    EXPECT_EQ(ShownOf(list), want);
    for (const auto& e : list.entries) EXPECT_EQ(e->bytesPerSector, 512u);
    EXPECT_EQ(list.layout.totalSectors, 21000 + tail);
  }
}

TEST(PartitionEntryList, ReloadKeepsTheEntriesThatStillFit) {
  clPartitionEntryList list;
  ASSERT_TRUE(list.Load(MbrLayout(100000, {{0, 0x83, 2048, 8192}, {0, 0x07, 30000, 8192}, {0, 0x0C, 60000, 1000}})));
  // The unused areas are 10240 to 30000, 38192 to 60000 and 61000 to the end; the 2048 sectors at
  // the start are a hidden small gap, so entry 0 is a partition.
  ASSERT_EQ(list.entries.size(), 6u);  // P, unused, P, unused, P, unused
  // Only the addresses of these entries are compared after the reload. Those behind resized,
  // unusedAfter and dropped may be gone by then and must not be dereferenced.
  PartitionEntry* resized = list.entries[0].get();
  PartitionEntry* same = list.entries[2].get();
  PartitionEntry* unusedAfter = list.entries[3].get();
  PartitionEntry* dropped = list.entries[4].get();
  // None of these three values comes from the table, so finding them after the reload shows that
  // the entry itself was kept and not rebuilt.
  same->driveLetter = 'E';
  same->label = u"DATA";
  same->badSectors = true;

  // The first partition grows, the second moves to the first slot of the table, the third
  // is deleted (its place becomes unused), a new one follows.
  ASSERT_TRUE(list.Load(MbrLayout(100000, {{0, 0x07, 30000, 8192}, {0, 0x83, 2048, 9000}, {0, 0x0B, 80000, 5000}})));
  ASSERT_EQ(list.entries.size(), 6u);
  // The start is still 2048 but the length went from 8192 to 9000, and a changed extent is enough
  // to get a new entry with no drive letter.
  EXPECT_NE(list.entries[0].get(), resized);
  EXPECT_EQ(list.entries[0]->length, 9000u);
  EXPECT_EQ(list.entries[0]->driveLetter, 0);
  // Start and length are unchanged, so the entry is kept although its slot in the table is another
  // one.
  ASSERT_EQ(list.entries[2].get(), same);
  EXPECT_EQ(same->driveLetter, 'E');
  EXPECT_EQ(same->label, u"DATA");
  EXPECT_TRUE(same->badSectors);
  EXPECT_EQ(same->partitionIndex, 0u) << "a kept partition takes the new segment";
  EXPECT_EQ(same->typeByte, 0x07);
  EXPECT_NE(list.entries[3].get(), unusedAfter) << "the unused area after it changed length";
  EXPECT_EQ(list.entries[3]->entryKind, EntryKind::Unused);
  EXPECT_EQ(list.entries[3]->start, 38192u);
  EXPECT_EQ(list.entries[3]->length, 80000u - 38192u);
  EXPECT_EQ(list.entries[4]->start, 80000u);
  for (const auto& e : list.entries) EXPECT_NE(e.get(), dropped);
}

TEST(PartitionEntryList, UnusedAreaAndPartitionOfTheSameExtentAreNotKeptForEachOther) {
  clPartitionEntryList list;
  ASSERT_TRUE(list.Load(MbrLayout(100000, {{0, 0x83, 2048, 47952}})));
  ASSERT_EQ(list.entries.size(), 2u);
  PartitionEntry* partition = list.entries[0].get();
  PartitionEntry* unused = list.entries[1].get();
  // The new partition covers exactly the 50000 sectors from 50000 on that were unused before, so
  // only the kind tells the two entries apart. The space before it is now one area from 0 to
  // 50000.
  ASSERT_TRUE(list.Load(MbrLayout(100000, {{0, 0x83, 50000, 50000}})));
  // The partition's place is unused now (beyond a small gap it would have been one).
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0]->entryKind, EntryKind::Unused);
  EXPECT_NE(list.entries[0].get(), partition);
  EXPECT_EQ(list.entries[1]->entryKind, EntryKind::Partition);
  EXPECT_NE(list.entries[1].get(), unused);
}

TEST(PartitionEntryList, IdentifyAllReadsEachPartitionAndClosesTheDisk) {
  MemoryDisk disk(100000);
  // The first two partitions touch at 10240. The gaps after them, 18432 to 30000 and 31000 to
  // 40000, are 11568 and 9000 sectors and so get no entry, which leaves four partitions and the
  // tail.
  PutRecord(disk, 0, {{0, 0x0C, 2048, 8192}, {0, 0x07, 10240, 8192}, {0, 0x83, 30000, 1000}, {0, 0x42, 40000, 1000}});
  kvtest::PutBootSector(disk, 2048, "mkfs.fat", 82, "FAT32   ");
  kvtest::PutBootSector(disk, 10240, "NTFS    ", 0, nullptr);
  clPartitionEntryList list;
  ASSERT_TRUE(list.Refresh(disk));
  std::vector<std::uint8_t> kinds;
  for (const auto& e : list.entries) kinds.push_back(e->fsKind);
  // The gaps before the last two partitions are small; the unused tail follows.
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{FS_FAT32, FS_NTFS, FS_NONE, FS_DYNAMIC, FS_NONE}));
  EXPECT_GE(disk.closeCalls, 1u);
}

TEST(PartitionEntryList, RefreshReportsOnlyARealChange) {
  MemoryDisk disk(100000, 512, /*number=*/3);
  PutRecord(disk, 0, {{0, 0x0C, 2048, 8192}});
  clPartitionEntryList list;
  EXPECT_TRUE(list.Refresh(disk));
  EXPECT_EQ(list.layout.diskNumber, 3u);
  PartitionEntry* first = list.entries[0].get();
  // A value set on the entry and not read from the disk must neither count as a change in the next
  // Refresh nor be lost by it.
  first->driveLetter = 'F';
  EXPECT_FALSE(list.Refresh(disk));
  EXPECT_EQ(list.entries[0].get(), first);

  PutRecord(disk, 0, {{0, 0x0C, 2048, 8192}, {0, 0x07, 50000, 8192}});
  EXPECT_TRUE(list.Refresh(disk));
  // The first partition is untouched by the new record, so its entry stays. The old tail from
  // 10240 is split into an unused area, the partition at 50000 and a shorter tail, which makes
  // four entries.
  EXPECT_EQ(list.entries[0].get(), first);
  EXPECT_EQ(first->driveLetter, 'F');
  EXPECT_EQ(list.entries.size(), 4u);
}

// Gives each test a refreshed source of three partitions and a planned row that has only its
// destination's geometry, ready for LoadPlan.
class PlannedList : public ::testing::Test {
protected:
  void SetUp() override {
    PutRecord(source_, 0, {{0x80, 0x0C, 2048, 8192}, {0, 0x07, 10240, 8192}, {0, 0x0C, 60000, 1000}});
    kvtest::PutBootSector(source_, 2048, "mkfs.fat", 82, "FAT32   ");
    kvtest::PutBootSector(source_, 10240, "NTFS    ", 0, nullptr);
    ASSERT_TRUE(sourceList_.Refresh(source_));
    // The entries exist only after Refresh, so the labels are set here. The first two partitions
    // are adjacent, which makes them entries 0 and 1.
    sourceList_.entries[0]->label = u"BOOT";
    sourceList_.entries[1]->label = u"DATA";
    // LoadPlan takes the table from the source but keeps these destination values, so they have to
    // be set before it is called.
    planned_.layout.diskNumber = 9;
    planned_.layout.bytesPerSector = 512;
    planned_.layout.totalSectors = 200000;
  }
  MemoryDisk source_{100000};
  // planned_ is declared last and therefore destroyed first, while the source entries its
  // linkedSource pointers refer to still exist.
  clPartitionEntryList sourceList_, planned_;
};

TEST_F(PlannedList, PartitionsTakeTheSourcesLabelAndKindAndPointAtIt) {
  ASSERT_TRUE(LoadPlan(planned_, sourceList_));
  EXPECT_EQ(planned_.layout.diskNumber, 9u);
  EXPECT_EQ(planned_.layout.totalSectors, 200000u);
  EXPECT_EQ(planned_.layout.table, sourceList_.layout.table);
  // Planned partitions are matched with the source's by their order among partitions, not by entry
  // position, since unused areas may differ between the two rows.
  std::vector<PartitionEntry*> sources;
  for (const auto& e : sourceList_.entries)
    if (e->entryKind == EntryKind::Partition) sources.push_back(e.get());
  std::size_t partitions = 0;
  for (const auto& e : planned_.entries) {
    if (e->entryKind != EntryKind::Partition) {
      EXPECT_EQ(e->linkedSource, nullptr);
      continue;
    }
    // Stops the test before sources is indexed past its end if the plan has more partitions than
    // the source.
    ASSERT_LT(partitions, sources.size());
    const PartitionEntry* s = sources[partitions++];
    EXPECT_EQ(e->linkedSource, s);
    EXPECT_EQ(e->partitionIndex, s->partitionIndex);
    EXPECT_EQ(e->start, s->start);
    EXPECT_EQ(e->length, s->length);
    EXPECT_EQ(e->fsKind, s->fsKind);
    EXPECT_EQ(e->label, s->label);
  }
  // Without this count the loop would also pass on a plan that lost partitions.
  EXPECT_EQ(partitions, 3u);
  EXPECT_EQ(planned_.entries.back()->entryKind, EntryKind::Unused);
  EXPECT_EQ(planned_.entries.back()->length, 200000u - 61000u) << "the larger destination's tail";
}

TEST_F(PlannedList, TablelessSourceIsPlannedAtSector63) {
  MemoryDisk volume(81920);
  kvtest::PutBootSector(volume, 0, "mkfs.fat", 54, "FAT16   ");
  clPartitionEntryList source;
  ASSERT_TRUE(source.Refresh(volume));
  ASSERT_EQ(source.entries.size(), 1u);
  EXPECT_EQ(source.entries[0]->fsKind, FS_FAT16);
  ASSERT_TRUE(LoadPlan(planned_, source));
  // The 63 sectors in front are a hidden small gap. The partition ends at 63 + 81920 = 81983, and
  // the rest of the 200000 sectors is the second entry.
  ASSERT_EQ(planned_.entries.size(), 2u);
  const PartitionEntry& p = *planned_.entries[0];
  EXPECT_EQ(p.start, 63u);
  EXPECT_EQ(p.length, 81920u);
  EXPECT_EQ(p.typeByte, 0x06);
  EXPECT_EQ(p.linkedSource, source.entries[0].get());
  EXPECT_EQ(p.fsKind, FS_FAT16);
}

TEST_F(PlannedList, NoPlanLeavesThePlannedRowAlone) {
  ASSERT_TRUE(LoadPlan(planned_, sourceList_));
  const std::size_t before = planned_.entries.size();
  MemoryDisk blank(1000);
  clPartitionEntryList nothing;
  // The result is not checked: the test only needs a source list that offers nothing to plan.
  nothing.Refresh(blank);
  EXPECT_FALSE(LoadPlan(planned_, nothing));
  // The first plan must still be there in full, both its entries and the table they were made
  // from.
  EXPECT_EQ(planned_.entries.size(), before);
  EXPECT_EQ(planned_.layout.table, sourceList_.layout.table);
}

}  // namespace
