// The run over a whole disk on image disks: partitions without a boot signature copied
// sector by sector, unreadable sectors, cancellation between partitions, and the failures
// of the destination's table requests.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/clone_result.h"
#include "engine/first_boot_loader.h"
#include "tests/engine/disk_clone_run_fixture.h"

namespace {

using kvtest::kOldByte;
using kvtest::kRunParts;

class DiskCloneRun : public kvtest::DiskRunFixture {};

TEST_F(DiskCloneRun, PartitionsWithoutBootSignatureAreCopiedWhole) {
  ASSERT_EQ(SourcePartition(0)->fsKind, 0);  // what an ext4, swap or LVM partition looks like
  ASSERT_EQ(Run(), 0u);
  for (const auto& p : kRunParts) {
    std::uint64_t differing = 0, old = 0;
    Compare(p, differing, old);
    EXPECT_EQ(differing, 0u) << "partition at " << p.start;
  }
  EXPECT_TRUE(SameEntries(DestinationTable()));
  const kvtest::Sector s0 = kvtest::ReadSector(*destination, 0);
  // The MBR stage ran. Every sector of the source's boot track holds data, so none can
  // take the saved record: the real boot code goes straight into sector 0, no loader.
  EXPECT_FALSE(HasFirstBootLoader(s0));
  for (std::size_t i = 0; i < mbr::kBootCodeBytes; ++i) ASSERT_EQ(s0[i], kvtest::CodeByte(i)) << "byte " << i;
  EXPECT_NE(le32(s0, mbr::kDiskSignature), kvtest::kSourceSignature);
  EXPECT_FALSE(SourcePartition(0)->badSectors);
  EXPECT_FALSE(SourcePartition(1)->badSectors);
  EXPECT_EQ(overall.readDone, overall.readTotal);
  EXPECT_EQ(overall.readTotal, std::uint64_t{2048 + 3072} * 512);
  EXPECT_TRUE(SourceUnchanged());
  EXPECT_GE(source->CloseCalls(), 1u);
  EXPECT_GE(destination->CloseCalls(), 1u);
}

struct BadSector {
  const char* name;
  std::uint32_t offset;  // inside the second partition
};

class DiskCloneRunBadSector : public kvtest::DiskRunFixture, public ::testing::WithParamInterface<BadSector> {};

TEST_P(DiskCloneRunBadSector, SucceedsWithZerosAndTheEntryFlagged) {
  const std::uint64_t bad = kRunParts[1].start + GetParam().offset;
  source->Faults().unreadable.push_back({bad, bad});
  ASSERT_EQ(Run(), 0u);
  EXPECT_FALSE(SourcePartition(0)->badSectors);
  EXPECT_TRUE(SourcePartition(1)->badSectors);
  std::uint64_t differing = 0, old = 0;
  Compare(kRunParts[0], differing, old);
  EXPECT_EQ(differing, 0u);
  source->Faults().unreadable.clear();
  Compare(kRunParts[1], differing, old);
  EXPECT_EQ(differing, 1u);
  EXPECT_EQ(old, 0u);
  EXPECT_EQ(kvtest::ReadSector(*destination, bad), kvtest::Filled(512, 0));
  EXPECT_TRUE(SameEntries(DestinationTable()));
}

INSTANTIATE_TEST_SUITE_P(Where, DiskCloneRunBadSector,
                         ::testing::Values(BadSector{"InTheMiddle", 1000}, BadSector{"FirstSector", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskCloneRun, ShorterDestinationListFailsBeforeAnythingIsCopied) {
  // Drop the planned second partition: the lists no longer match at that index.
  for (auto it = planned.entries.begin(); it != planned.entries.end(); ++it) {
    if ((*it)->entryKind == EntryKind::Partition && (*it)->partitionIndex == 1) {
      planned.entries.erase(it);
      break;
    }
  }
  EXPECT_EQ(Run(), kMsgWriteFailed);
  for (const auto& p : kRunParts) {
    std::uint64_t differing = 0, old = 0;
    Compare(p, differing, old);
    EXPECT_GE(old, p.length - 1) << "nothing but an invalidated first sector at " << p.start;
  }
  EXPECT_TRUE(DestinationTable().empty()) << "the cleared table stays";
  EXPECT_TRUE(SourceUnchanged());
}

TEST_F(DiskCloneRun, CancelBetweenPartitionsStillWritesTheTable) {
  wait.cancelAt = 3;  // after the clear, after preparing, after the first partition
  EXPECT_EQ(Run(), kMsgCancel);
  std::uint64_t differing = 0, old = 0;
  Compare(kRunParts[0], differing, old);
  EXPECT_EQ(differing, 0u) << "the first partition stays copied";
  Compare(kRunParts[1], differing, old);
  EXPECT_EQ(old, kRunParts[1].length - 1) << "the second was only prepared";
  EXPECT_TRUE(SameEntries(DestinationTable()));
  EXPECT_FALSE(HasFirstBootLoader(kvtest::ReadSector(*destination, 0))) << "no boot area after a cancel";
}

TEST_F(DiskCloneRun, RefusedTableClearStopsBeforeAnyWrite) {
  destinationView->failClear = true;
  const std::uint64_t writes = destination->WriteCalls();
  EXPECT_EQ(Run(), kMsgWriteFailed);
  EXPECT_EQ(destination->WriteCalls(), writes);
  EXPECT_EQ(wait.pumps, 2) << "after the clear and before closing";
}

TEST_F(DiskCloneRun, RefusedTableWriteIsNoSuccess) {
  destinationView->failWrite = true;
  EXPECT_EQ(Run(), kMsgWriteFailed);
  std::uint64_t differing = 0, old = 0;
  Compare(kRunParts[1], differing, old);
  EXPECT_EQ(differing, 0u) << "the data had arrived";
}

TEST_F(DiskCloneRun, MissingOrSameDiskIsAnInitialisationFailure) {
  planned.layout.diskNumber = 7;
  EXPECT_EQ(Run(), kMsgInitFailed);
  planned.layout.diskNumber = 0;  // the source as its own destination
  EXPECT_EQ(Run(), kMsgInitFailed);
  destination->Faults().removed = true;
  planned.layout.diskNumber = 1;
  EXPECT_EQ(Run(), kMsgInitFailed);
  destination->Faults().removed = false;
  EXPECT_TRUE(SourceUnchanged());
  std::uint64_t differing = 0, old = 0;
  Compare(kRunParts[0], differing, old);
  EXPECT_EQ(old, kRunParts[0].length);
}

TEST_F(DiskCloneRun, ProgressReachesThePartitionCallbackAndDisplay) {
  struct Seen {
    int changes = 0, shown = 0, hidden = 0;
  } seen;
  clDiskCloneRun run(disks, sourceList, planned);
  run.partitionProgress = [](void* c, clDriveCopyStep*) { ++static_cast<Seen*>(c)->changes; };
  run.partitionProgressContext = &seen;
  run.progressDisplay = [](void* c, PartitionEntry&, bool shown) {
    ++(shown ? static_cast<Seen*>(c)->shown : static_cast<Seen*>(c)->hidden);
  };
  run.progressDisplayContext = &seen;
  ASSERT_EQ(run.RunDiskClone(&overall, nullptr), 0u);
  EXPECT_GT(seen.changes, 2);
  EXPECT_EQ(seen.shown, 2);
  ASSERT_NE(run.CopyAt(0), nullptr);
  EXPECT_EQ(run.CopyAt(0)->step->parent, &overall);
  run.ReleasePartitionCopies();
  EXPECT_EQ(seen.hidden, 2);
  EXPECT_EQ(run.CopyAt(0), nullptr);
}

TEST_F(DiskCloneRun, ProtectiveMbrCopyKeepsTheCodeWithoutTheTable) {
  const kvtest::Sector code = kvtest::ReadSector(*source, 0);
  ASSERT_EQ(CopyProtectiveMbr(*source, *destination, 512), 0u);
  kvtest::Sector want = code;
  std::fill(want.begin() + 446, want.begin() + 510, std::uint8_t{0});
  EXPECT_EQ(kvtest::ReadSector(*destination, 0), want);

  source->Faults().unreadable.push_back({0, 0});
  EXPECT_EQ(CopyProtectiveMbr(*source, *destination, 512), kMsgReadFailed);
  source->Faults().unreadable.clear();
  destination->Faults().unwritable.push_back({0, 0});
  EXPECT_EQ(CopyProtectiveMbr(*source, *destination, 512), kMsgWriteFailed);
  EXPECT_EQ(CopyProtectiveMbr(*source, *destination, 256), kMsgReadFailed) << "no sector holds a record";
}

}  // namespace
