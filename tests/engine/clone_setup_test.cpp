// Setting a clone up: the source read and identified, the destination planned for its own
// disk, or the plan's reason to refuse, with neither disk written.
#include "engine/clone_setup.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/volume/volume_kind.h"
#include "tests/engine/plan/layout_writers.h"

namespace {
using kvtest::PutRecord;
using kvtest::MemoryDisk;

// Fixture with a source disk of 100000 sectors, disk number 4, and the two lists SetUpClone fills.
// The planned entries point back at source entries through linkedSource, so the two lists are
// checked together.
class CloneSetupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The partitions lie back to back: 2048 + 8192 = 10240, where the second starts, and that one
    // ends at 10240 + 8192 = 18432. The size checks below rest on this end.
    PutRecord(source_, 0, {{0x80, 0x0C, 2048, 8192}, {0, 0x07, 10240, 8192}});
    kvtest::PutBootSector(source_, 2048, "mkfs.fat", 82, "FAT32   ");
    kvtest::PutBootSector(source_, 10240, "NTFS    ", 0, nullptr);
  }
  MemoryDisk source_{100000, 512, 4};
  clPartitionEntryList sourceList_, planned_;
};

TEST_F(CloneSetupTest, PlansTheDestinationForItsOwnDisk) {
  MemoryDisk destination(30000, 512, 9);
  const CloneSetup setup = SetUpClone(source_, destination, sourceList_, planned_);
  ASSERT_EQ(setup.status, CloneSetupStatus::kPlanned);
  EXPECT_EQ(setup.check.refusal, CloneRefusal::kNone);
  // The end is exclusive: the first sector after the last partition, not the last one in use.
  EXPECT_EQ(setup.check.partitionsEnd, 18432u);
  EXPECT_EQ(sourceList_.layout.diskNumber, 4u);
  EXPECT_EQ(planned_.layout.diskNumber, 9u);
  EXPECT_EQ(planned_.layout.bytesPerSector, 512u);
  EXPECT_EQ(planned_.layout.totalSectors, 30000u);
  EXPECT_EQ(planned_.layout.table, sourceList_.layout.table);
  std::vector<std::uint8_t> kinds;
  for (const auto& e : planned_.entries) {
    // The list may hold entries that are no partition; they are skipped, as only partitions are
    // expected to have a source partner.
    if (e->entryKind != EntryKind::Partition) continue;
    ASSERT_NE(e->linkedSource, nullptr);
    EXPECT_EQ(e->linkedSource->partitionIndex, e->partitionIndex);
    kinds.push_back(e->fsKind);
  }
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{FS_FAT32, FS_NTFS})) << "the source was identified";
  EXPECT_GE(source_.closeCalls, 1u);
  EXPECT_TRUE(source_.writes.empty());
  EXPECT_TRUE(destination.writes.empty());
  EXPECT_TRUE(destination.layoutCalls.empty());
}

TEST_F(CloneSetupTest, RefusesWithThePlansReasonAndPlansNothing) {
  struct Case {
    const char* what;
    std::uint64_t sectors;
    std::uint32_t sectorSize;
    // 18431 is one below the source's partition end of 18432. The second case has more sectors
    // than that, so only the sector size can be the reason.
    CloneRefusal refusal;
  } cases[] = {
      {"one sector short", 18431, 512, CloneRefusal::kDestinationTooSmall},
      {"another sector size", 30000, 4096, CloneRefusal::kSectorSizesDiffer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDisk destination(c.sectors, c.sectorSize, 9);
    const CloneSetup setup = SetUpClone(source_, destination, sourceList_, planned_);
    EXPECT_EQ(setup.status, CloneSetupStatus::kRefused);
    EXPECT_EQ(setup.check.refusal, c.refusal);
    // The check still reports the destination's size on a refusal.
    EXPECT_EQ(setup.check.destinationSectors, c.sectors);
    EXPECT_TRUE(planned_.entries.empty());
    EXPECT_FALSE(sourceList_.entries.empty()) << "the source is loaded all the same";
    EXPECT_TRUE(destination.writes.empty());
  }
}

TEST_F(CloneSetupTest, ADynamicDiskIsRefusedOnceIdentified) {
  // Overwrites the record from SetUp, changing only the second partition's type. The destination
  // is larger than the source and has the same sector size, which leaves the type as the reason to
  // refuse.
  PutRecord(source_, 0, {{0x80, 0x0C, 2048, 8192}, {0, 0x42, 10240, 8192}});
  MemoryDisk destination(200000, 512, 9);
  const CloneSetup setup = SetUpClone(source_, destination, sourceList_, planned_);
  EXPECT_EQ(setup.status, CloneSetupStatus::kRefused);
  EXPECT_EQ(setup.check.refusal, CloneRefusal::kDynamicDisk);
}

}  // namespace
