// The run over a whole disk on image disks: partitions without a boot signature copied
// sector by sector, and one table of what each fault leaves behind (message, partition
// table, partition contents, bad-sector flags): cancellation between partitions, a source
// structure that cannot be read (copied sector by sector instead), a failing destination write, unreadable sectors, a
// refused table write, and a plan that does not match the source. A rebuild given up for
// a sector-by-sector copy, while preparing or while running, leaves one record with its
// reason and whether it warns.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/copy/clone_result.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/boot/first_boot_loader.h"
#include "engine/volume/volume_kind.h"
#include "tests/engine/volume/boot_sector_builder.h"
#include "tests/engine/run/disk_clone_run_fixture.h"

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

// What a run leaves in one destination partition.
enum class Arrived {
  Copied,     // every sector as on the source
  OneZeroed,  // as on the source but for the one unreadable sector, which holds zeros
  FatsZeroed, // copied sector by sector: as on the source but for both unreadable FATs, zeros
  Untouched,  // the old content, but perhaps an invalidated first sector
  Pristine,   // the old content in every sector: refused before anything was written
  Any,        // stopped part-way: not checked
};

enum class Fault {
  CancelAfterFirstPartition,
  UnreadableFatOfSecondPartition,   // a FAT12 volume that cannot be rebuilt: both FATs unreadable
  UnwritableDestinationSector,      // in the second partition
  RefusedTableWrite,
  UnreadableSourceSector,           // in the second partition, copied as zeros
  UnreadableFirstSourceSector,      // the second partition's first sector
  ShorterDestinationList,
  SourceRemovedInSecondPartition,   // pulled in the middle of the second partition's copy
};

enum class Table {
  Planned,
  Cleared,
  NotChecked,  // the boot track's copy of sector 0 carries the source's table already
  Unchanged,   // sector 0 as it was before the run
};

struct ResultCase {
  const char* name;
  Fault fault;
  std::uint32_t message;
  Table table;         // what sector 0's table holds afterwards
  bool bootCodeCopied; // the MBR stage ran
  Arrived arrived[2];
  bool badSectors[2];  // the source entries' flags afterwards
};

// The second partition made a FAT12 volume: an empty sound one, or one whose FATs (the
// source's pattern bytes) are no FAT, which cannot be rebuilt.
class SecondPartitionFat12 : public kvtest::DiskRunFixture {
protected:
  // Its two FATs' sectors; its root folder follows them.
  clLbaRange MakeFat12(bool sound = false) {
    kvtest::FatBootFields f;
    f.sectorsPerCluster = 1;
    f.fatSectors = 9;  // 3072 clusters at 12 bits each
    std::vector<std::uint8_t> boot = kvtest::FatBoot(f, "FAT12   ");
    put16(boot, bootsec::kTotalSectors16, static_cast<std::uint16_t>(kRunParts[1].length));
    boot[bootsec::kMedia] = 0xF8;
    kvtest::WriteSector(*source, kRunParts[1].start, boot);
    const std::uint64_t fat = kRunParts[1].start + f.reservedSectors;
    const std::uint64_t rootSectors = std::uint64_t{f.rootEntries} * 32 / 512;
    for (std::uint64_t lba = fat; sound && lba < fat + 2 * f.fatSectors + rootSectors; ++lba) {
      kvtest::Sector zeros(512, 0);
      if ((lba - fat) % f.fatSectors == 0 && lba < fat + 2 * f.fatSectors) zeros[0] = 0xF8, zeros[1] = zeros[2] = 0xFF;
      kvtest::WriteSector(*source, lba, zeros);
    }
    source->CloseDevice();
    sourceImage = kvtest::ReadFileBytes(dir / "source.img");
    sourceWritesBefore = source->WriteCalls();
    sourceList.entries.clear();
    planned.entries.clear();
    Plan();
    EXPECT_EQ(SourcePartition(1)->fsKind, FS_FAT12);
    return {fat, fat + 2 * f.fatSectors - 1};
  }
};

class DiskCloneRunResult : public SecondPartitionFat12, public ::testing::WithParamInterface<ResultCase> {
protected:
  clLbaRange unreadableFats;
  // The second partition's sector this case's fault sits on.
  std::uint64_t FaultSector() const {
    return kRunParts[1].start + (GetParam().fault == Fault::UnreadableFirstSourceSector ? 0 : 1000);
  }
  void Inject() {
    const std::uint64_t at = FaultSector();
    switch (GetParam().fault) {
      case Fault::CancelAfterFirstPartition: wait.cancelAt = 3; break;  // clear, prepare, first partition
      case Fault::UnreadableFatOfSecondPartition:
        unreadableFats = MakeFat12();
        source->Faults().unreadable.push_back(unreadableFats);
        break;
      case Fault::UnwritableDestinationSector: destination->Faults().unwritable.push_back({at, at}); break;
      case Fault::RefusedTableWrite: destinationView->failWrite = true; break;
      case Fault::UnreadableSourceSector:
      case Fault::UnreadableFirstSourceSector: source->Faults().unreadable.push_back({at, at}); break;
      case Fault::SourceRemovedInSecondPartition:
        source->Faults().pulledAtLba = kRunParts[1].start + 2048;  // the second 1 MiB piece
        break;
      case Fault::ShorterDestinationList:
        // The planned second partition dropped: the lists no longer match at that index.
        for (auto it = planned.entries.begin(); it != planned.entries.end(); ++it) {
          if ((*it)->entryKind == EntryKind::Partition && (*it)->partitionIndex == 1) {
            planned.entries.erase(it);
            break;
          }
        }
        break;
    }
  }
};

TEST_P(DiskCloneRunResult, MessageTableAndPartitions) {
  const ResultCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Inject());
  EXPECT_EQ(Run(), c.message);
  source->Faults() = {};
  destination->Faults() = {};

  if (c.table == Table::Planned) {
    EXPECT_TRUE(SameEntries(DestinationTable()));
  } else if (c.table == Table::Cleared) {
    EXPECT_TRUE(DestinationTable().empty()) << "the cleared table stays";
  } else if (c.table == Table::Unchanged) {
    destination->CloseDevice();
    EXPECT_EQ(kvtest::ReadSector(*destination, 0), kvtest::Filled(512, kOldByte));
  }
  const kvtest::Sector s0 = kvtest::ReadSector(*destination, 0);
  EXPECT_EQ(s0[0] == kvtest::CodeByte(0) && s0[439] == kvtest::CodeByte(439), c.bootCodeCopied);
  EXPECT_FALSE(HasFirstBootLoader(s0)) << "the source's boot track is full, so no loader";
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto& p = kRunParts[i];
    std::uint64_t differing = 0, old = 0;
    Compare(p, differing, old);
    switch (c.arrived[i]) {
      case Arrived::Copied: EXPECT_EQ(differing, 0u); break;
      case Arrived::OneZeroed:
        EXPECT_EQ(differing, 1u);
        EXPECT_EQ(old, 0u);
        EXPECT_EQ(kvtest::ReadSector(*destination, FaultSector()), kvtest::Filled(512, 0));
        break;
      case Arrived::FatsZeroed: {
        const clLbaRange fats = unreadableFats;
        EXPECT_EQ(differing, fats.last - fats.first + 1);
        for (std::uint64_t lba = fats.first; lba <= fats.last; ++lba)
          EXPECT_EQ(kvtest::ReadSector(*destination, lba), kvtest::Filled(512, 0)) << "LBA " << lba;
        break;
      }
      case Arrived::Untouched: EXPECT_GE(old, p.length - 1); break;
      case Arrived::Pristine: EXPECT_EQ(old, p.length); break;
      case Arrived::Any: break;
    }
    EXPECT_EQ(SourcePartition(static_cast<std::uint32_t>(i))->badSectors, c.badSectors[i]);
  }
  EXPECT_TRUE(SourceUnchanged());
}

constexpr auto kCopied = Arrived::Copied;
constexpr auto kUntouched = Arrived::Untouched;

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskCloneRunResult,
    ::testing::Values(
        ResultCase{"TableWriteRefused", Fault::RefusedTableWrite, kMsgWriteFailed, Table::NotChecked, true,
                   {kCopied, kCopied}, {false, false}},
        ResultCase{"Cancelled", Fault::CancelAfterFirstPartition, kMsgCancel, Table::Planned, false,
                   {kCopied, kUntouched}, {false, false}},
        // The rebuild cannot start without a FAT, so the volume is copied sector by sector.
        ResultCase{"UnreadableFats", Fault::UnreadableFatOfSecondPartition, 0, Table::Planned, true,
                   {kCopied, Arrived::FatsZeroed}, {false, true}},
        ResultCase{"WriteFails", Fault::UnwritableDestinationSector, kMsgWriteFailed, Table::Cleared, false,
                   {kCopied, Arrived::Any}, {false, false}},
        ResultCase{"UnreadableSector", Fault::UnreadableSourceSector, 0, Table::Planned, true,
                   {kCopied, Arrived::OneZeroed}, {false, true}},
        ResultCase{"UnreadableFirstSector", Fault::UnreadableFirstSourceSector, 0, Table::Planned, true,
                   {kCopied, Arrived::OneZeroed}, {false, true}},
        ResultCase{"SourceRemoved", Fault::SourceRemovedInSecondPartition, kMsgReadFailed, Table::NotChecked, false,
                   {kCopied, Arrived::Any}, {false, false}},
        // Found while preparing: the destination keeps everything it had.
        ResultCase{"ShorterDestinationList", Fault::ShorterDestinationList, kMsgWriteFailed, Table::Unchanged, false,
                   {Arrived::Pristine, Arrived::Pristine}, {false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// The one record of a partition copied sector by sector instead of rebuilt: its reason
// says what happened, and only data at stake (here an unreadable sector) warns the user.
enum class Damage {
  UnreadableFats,          // found while preparing
  NoFat,                   // the FATs hold no FAT: a fault in the structure
  RootUnreadableWhileRun,  // a sound volume whose root folder fails once the run writes
};

struct FallbackCase {
  const char* name;
  Damage damage;
  const char* reason;  // {FAT2}: the second FAT's first sector, the last one the rebuild
                       // tried; {ROOT}: the root folder's first sector
  bool warns;
};

class RawFallbackRecord : public SecondPartitionFat12, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(RawFallbackRecord, OneRecordWithItsReason) {
  const FallbackCase& c = GetParam();
  const clLbaRange fats = MakeFat12(c.damage == Damage::RootUnreadableWhileRun);
  ASSERT_FALSE(HasFatalFailure());
  const std::uint64_t root = fats.last + 1;
  clLbaRange unreadable{1, 0};
  if (c.damage == Damage::UnreadableFats) {
    unreadable = fats;
    source->Faults().unreadable.push_back(unreadable);
  } else if (c.damage == Damage::RootUnreadableWhileRun) {
    unreadable = {root, root};
    wait.actionAt = 2;  // after the table was cleared: the rebuild has begun writing
    wait.action = [&] { source->Faults().unreadable.push_back(unreadable); };
  }
  clDiskCloneRun run(disks, sourceList, planned);
  run.idleWait = &wait;
  ASSERT_EQ(run.RunDiskClone(&overall, nullptr), 0u);
  source->Faults() = {};

  ASSERT_EQ(run.rawFallbacks.size(), 1u);
  const clRawFallback& f = run.rawFallbacks[0];
  EXPECT_EQ(f.index, 1u);
  EXPECT_EQ(f.fsKind, FS_FAT12);
  std::string reason = c.reason;
  if (const std::size_t at = reason.find("{FAT2}"); at != std::string::npos) {
    reason.replace(at, 6, std::to_string(fats.first + (fats.last - fats.first + 1) / 2));
  }
  if (const std::size_t at = reason.find("{ROOT}"); at != std::string::npos) reason.replace(at, 6, std::to_string(root));
  EXPECT_EQ(f.reason, reason);
  EXPECT_EQ(f.warns, c.warns);
  EXPECT_EQ(SourcePartition(1)->badSectors, c.warns) << "the entry carries the warning to any front end";
  EXPECT_TRUE(run.Notes().empty()) << "the fallback is recorded once, not also as a note";
  std::uint64_t differing = 0, old = 0;
  Compare(kRunParts[1], differing, old);
  // Unused clusters are copied too, so the old content is nowhere; the unreadable sectors
  // are zeros (the root folder's were zeros already).
  EXPECT_EQ(old, 0u) << "copied sector by sector";
  EXPECT_EQ(differing, c.damage == Damage::UnreadableFats ? unreadable.last - unreadable.first + 1 : 0u);
  EXPECT_TRUE(SourceUnchanged());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, RawFallbackRecord,
    ::testing::Values(
        FallbackCase{"UnreadableSector", Damage::UnreadableFats,
                     "its file-system structures cannot be read at sector {FAT2}", true},
        FallbackCase{"StructuralFault", Damage::NoFat,
                     "the FAT's first entries mark the volume as not cleanly unmounted (or damaged)", false},
        FallbackCase{"UnreadableWhileRunning", Damage::RootUnreadableWhileRun,
                     "its file-system structures cannot be read at sector {ROOT}", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskCloneRun, RefusedTableClearStopsBeforeAnyWrite) {
  destinationView->failClear = true;
  const std::uint64_t writes = destination->WriteCalls();
  EXPECT_EQ(Run(), kMsgWriteFailed);
  EXPECT_EQ(destination->WriteCalls(), writes);
  EXPECT_EQ(wait.pumps, 3) << "after preparing, after the clear and before closing";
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
