// The sector-for-sector strategy over image disks: an exact copy whose first sector is
// written last, a cancelled copy that no system would mount, unreadable source sectors
// copied as zeros, and the same through the dock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/copy/clone_result.h"
#include "engine/copy/unknown_drive_clone.h"
#include "engine/volume/volume_kind.h"
#include "os/sim/devices/image_disk.h"
#include "tests/support/memory_disk.h"
#include "tests/engine/copy/process_fixture.h"
#include "tests/engine/volume/tool_volumes.h"

namespace {

using kvtest::DiskCall;

constexpr std::uint32_t kSector = 512;
// The longest volume, 32768 sectors, ends at 4096 + 32768 = 36864 on the destination, which leaves
// room for the sector checked behind it.
constexpr std::uint64_t kDiskSectors = 40000;
constexpr std::uint64_t kSourceStart = 2048;
// Differs from kSourceStart, so a write that used the source's base would begin below the
// partition and fail the range check.
constexpr std::uint64_t kDestinationStart = 4096;
// Not zero, so an untouched sector can be told from a zeroed one.
constexpr std::uint8_t kOldContent = 0xCC;

// Passes every request on to an image disk and keeps the order of the writes.
class WriteRecorder : public clSectorDisk {
public:
  explicit WriteRecorder(clImageDisk& disk) : disk_(disk) {}
  bool GetGeometry(std::uint32_t& t, std::uint32_t& s) override { return disk_.GetGeometry(t, s); }
  std::uint32_t GetSectorSize() override { return disk_.GetSectorSize(); }
  std::uint64_t GetSectorCount() override { return disk_.GetSectorCount(); }
  bool ReadSectors(std::uint32_t low, std::uint32_t high, void* buffer, std::uint32_t count) override {
    return disk_.ReadSectors(low, high, buffer, count);
  }
  bool WriteSectors(std::uint32_t low, std::uint32_t high, const void* buffer, std::uint32_t count) override {
    // Noted before the write is passed on, so a failed write is in the list too. The high half is
    // widened before the shift, since shifting a 32-bit value by 32 is undefined.
    writes.push_back({(std::uint64_t{high} << 32) | low, count});
    return disk_.WriteSectors(low, high, buffer, count);
  }
  void CloseDevice() override { disk_.CloseDevice(); }
  bool ClearDriveLayout(std::uint32_t signature) override { return disk_.ClearDriveLayout(signature); }
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t count,
                        std::uint32_t bytesPerSector) override {
    return disk_.WriteDriveLayout(signature, entries, count, bytesPerSector);
  }
  std::int32_t DiskNumber() const override { return disk_.DiskNumber(); }
  bool IsRemoved() const override { return disk_.IsRemoved(); }

  std::vector<DiskCall> writes;

private:
  // Not owned: the image disk has to outlive the recorder.
  clImageDisk& disk_;
};

struct VolumeSource {
  const char* name;
  bool fromTool;         // the exFAT volume of make_volumes.sh, else one made here
  std::uint64_t length;  // partition sectors
};

class RawClone : public ::testing::TestWithParam<VolumeSource> {
protected:
  void SetUp() override {
    const VolumeSource& v = GetParam();
    length_ = v.length;
    std::vector<std::uint8_t> volume;
    if (v.fromTool) {
      // Skipping in SetUp also keeps the test body from running, so the bodies may rely on both
      // disks being there.
      if (!kvtest::HaveVolumeTools()) GTEST_SKIP() << "mkfs.exfat or its companions missing";
      const std::filesystem::path* dir = kvtest::ToolVolumes();
      ASSERT_NE(dir, nullptr) << "make_volumes.sh failed";
      volume = kvtest::ReadFileBytes(*dir / "exfat.img");
      // The channels are bound with length_, so an image of another size would not match the
      // partition.
      ASSERT_EQ(volume.size(), length_ * kSector);
    } else {
      // Every sector different, and a first sector that carries the exFAT name.
      volume.resize(length_ * kSector);
      // Each byte is 13 higher, modulo 256, than the same byte of the sector before, so data
      // shifted by one sector does not compare equal.
      for (std::size_t i = 0; i < volume.size(); ++i) volume[i] = static_cast<std::uint8_t>(i / kSector * 13 + i);
      std::vector<std::uint8_t> boot(kSector, 0);
      // The name at offset 3 and the 55 AA signature at the end are all this boot sector carries;
      // Open still has to report FS_EXFAT for it.
      std::memcpy(boot.data() + 3, "EXFAT   ", 8);
      boot[510] = 0x55, boot[511] = 0xAA;
      std::copy(boot.begin(), boot.end(), volume.begin());
    }
    source_ = clImageDisk::Create((dir_ / "source.img").string(), kSector, kDiskSectors, 1);
    destination_ = clImageDisk::Create((dir_ / "destination.img").string(), kSector, kDiskSectors, 2);
    ASSERT_TRUE(source_ && destination_);
    ASSERT_TRUE(source_->Write(kSourceStart, volume.data(), static_cast<std::uint32_t>(length_)));
    // Old content on the destination, one sector beyond each end of the partition too.
    std::vector<std::uint8_t> old((length_ + 2) * kSector, kOldContent);
    ASSERT_TRUE(destination_->Write(kDestinationStart - 1, old.data(), static_cast<std::uint32_t>(length_ + 2)));
    // Created after the old content went straight to the image disk, so its list starts empty and
    // holds only what the clone writes.
    recorder_ = std::make_unique<WriteRecorder>(*destination_);
    Bind(length_);
  }

  // Builds new channels on each call, so a test can call it again after SetUp with another
  // destination length. The source keeps length_. The destination is bound to the recorder, not to
  // the image disk, or no write would be noted.
  void Bind(std::uint64_t destinationLength) {
    process_.source = std::make_unique<clCloneDiskDriveRead>();
    process_.source->Bind(source_.get(), kSourceStart, length_);
    process_.source->BindSourceEntry(&entry_);
    process_.destination = std::make_unique<clFixedDiskDriveWrite>();
    process_.destination->Bind(recorder_.get(), kDestinationStart, destinationLength);
    step_.parent = &root_;
    process_.step = &step_;
  }

  std::vector<std::uint8_t> Read(clSectorDisk& disk, std::uint64_t lba, std::uint64_t count) {
    std::vector<std::uint8_t> b(count * kSector);
    EXPECT_TRUE(disk.Read(lba, b.data(), static_cast<std::uint32_t>(count)));
    return b;
  }
  // s counts from the partition's first sector; -1 is the sector before it.
  bool DestinationSectorIs(std::int64_t s, std::uint8_t value) {
    const auto b = Read(*destination_, static_cast<std::uint64_t>(std::int64_t{kDestinationStart} + s), 1);
    return std::all_of(b.begin(), b.end(), [&](std::uint8_t x) { return x == value; });
  }
  void ExpectExactCopy() {
    EXPECT_TRUE(Read(*source_, kSourceStart, length_) == Read(*destination_, kDestinationStart, length_));
  }
  void ExpectNothingOutsideThePartition() {
    EXPECT_TRUE(DestinationSectorIs(-1, kOldContent));
    EXPECT_TRUE(DestinationSectorIs(static_cast<std::int64_t>(length_), kOldContent));
    for (const DiskCall& w : recorder_->writes) {
      EXPECT_GE(w.lba, kDestinationStart);
      EXPECT_LE(w.lba + w.count, kDestinationStart + length_);
    }
  }
  // Only the invalidation and the final boot write touch the first sector, in that order.
  void ExpectFirstSectorWrittenLast() {
    // Three is the least possible: the zeroed first sector, at least one write of data, and the
    // real first sector.
    ASSERT_GE(recorder_->writes.size(), 3u);
    EXPECT_EQ(recorder_->writes.front(), (DiskCall{kDestinationStart, 1}));
    EXPECT_EQ(recorder_->writes.back(), (DiskCall{kDestinationStart, 1}));
    // Leaves out the first and last entries. The comparison is strict, so a data write that merely
    // begins at the first sector fails as well.
    for (std::size_t i = 1; i + 1 < recorder_->writes.size(); ++i) EXPECT_GT(recorder_->writes[i].lba, kDestinationStart);
  }

  kvtest::TempDir dir_;
  std::uint64_t length_ = 0;
  std::unique_ptr<clImageDisk> source_, destination_;
  // Members are destroyed in reverse order: process_ with its channels goes first, then the
  // recorder they point to, then the disks, and the directory with the image files last. Keep this
  // order when adding members.
  std::unique_ptr<WriteRecorder> recorder_;
  PartitionEntry entry_;
  clKestovarProcess process_;
  clStep root_;
  clDriveCopyStep step_;
};

TEST_P(RawClone, CopiesEverySectorAndTheFirstOneLast) {
  ASSERT_TRUE(process_.source->Open());
  ASSERT_EQ(process_.source->fsKind, FS_EXFAT);
  clUnknownDriveClone clone(&process_);
  ASSERT_EQ(clone.Prepare(), CLONE_OK);
  // The zeroing belongs to Prepare, not to Run. From here until Run ends, the destination has no
  // valid boot sector.
  EXPECT_TRUE(DestinationSectorIs(0, 0));  // invalidated before anything else happens
  const std::uint64_t bytes = length_ * kSector;
  EXPECT_EQ(step_.readTotal, bytes);
  EXPECT_EQ(step_.writeTotal, bytes);
  EXPECT_EQ(process_.source->geometry.clusterBytes, RAW_UNIT_BYTES);
  // Rounded up to whole units of 64 sectors: 32768 gives 512, while 32700 gives 511, the last of
  // them holding only 60 sectors.
  EXPECT_EQ(process_.destination->usedClusters, (length_ + 63) / 64);

  // Comes after Prepare, which sets the totals: starting a step clears its counts but keeps its
  // totals.
  StartStep(&root_);
  ASSERT_EQ(clone.Run(), CLONE_OK);
  ExpectExactCopy();
  ExpectFirstSectorWrittenLast();
  ExpectNothingOutsideThePartition();
  EXPECT_EQ(step_.readDone, bytes);
  // The first sector is written twice but appears once in the count, so the zeroing does not push
  // progress past the total.
  EXPECT_EQ(step_.writeDone, bytes);
  EXPECT_EQ(step_.readTotal, bytes);
  EXPECT_EQ(step_.writeTotal, bytes);
  EXPECT_EQ(root_.readDone, bytes);
  EXPECT_EQ(root_.writeDone, bytes);
  EXPECT_FALSE(entry_.badSectors);
  EXPECT_FALSE(process_.buffer);  // released
}

TEST_P(RawClone, CancelledHalfWayLeavesTheFirstSectorZeroed) {
  ASSERT_TRUE(process_.source->Open());
  clUnknownDriveClone clone(&process_);
  ASSERT_EQ(clone.Prepare(), CLONE_OK);
  step_.changeCallback = [](void* context, clDriveCopyStep* s) {
    // Asks for the cancel once half has been read. Doubling the count avoids the rounding that
    // halving an odd total would bring.
    if (s->readDone * 2 >= s->readTotal) Cancel(static_cast<clStep*>(context));
  };
  step_.changeContext = &root_;
  StartStep(&root_);
  EXPECT_EQ(clone.Run(), CLONE_CANCELLED);
  EXPECT_TRUE(DestinationSectorIs(0, 0));
  EXPECT_TRUE(DestinationSectorIs(static_cast<std::int64_t>(length_) - 1, kOldContent));  // the end was never reached
  EXPECT_LT(step_.writeDone, length_ * kSector);
  // Some data did arrive, so it is the zeroed first sector that marks the copy as incomplete, not
  // an untouched partition.
  EXPECT_GT(step_.writeDone, 0u);
  ExpectNothingOutsideThePartition();
}

TEST_P(RawClone, UnreadableSourceSectorsArriveAsZeros) {
  // Both ends are included, which makes four sectors, 1000 to 1003.
  source_->Faults().unreadable.push_back({kSourceStart + 1000, kSourceStart + 1003});
  ASSERT_TRUE(process_.source->Open());
  clUnknownDriveClone clone(&process_);
  ASSERT_EQ(clone.Prepare(), CLONE_OK);
  StartStep(&root_);
  ASSERT_EQ(clone.Run(), CLONE_OK);
  EXPECT_TRUE(entry_.badSectors);
  for (std::int64_t s = 1000; s <= 1003; ++s) EXPECT_TRUE(DestinationSectorIs(s, 0)) << s;
  // The fault is lifted so that the test itself can read the whole source for the comparison.
  source_->Faults().unreadable.clear();
  const auto from = Read(*source_, kSourceStart, length_);
  const auto to = Read(*destination_, kDestinationStart, length_);
  // The sectors on both sides must be exact: a failed read may cost the unreadable sectors but not
  // their neighbours from the same request.
  EXPECT_TRUE(std::equal(from.begin(), from.begin() + 1000 * kSector, to.begin()));
  EXPECT_TRUE(std::equal(from.begin() + 1004 * kSector, from.end(), to.begin() + 1004 * kSector));
  // Sectors copied as zeros count as written, or the step could never reach its total.
  EXPECT_EQ(step_.writeDone, length_ * kSector);
}

TEST_P(RawClone, ShorterDestinationIsRefusedBeforeAnythingIsWritten) {
  // Replaces the channels made by SetUp with a destination one sector short.
  Bind(length_ - 1);
  ASSERT_TRUE(process_.source->Open());
  clUnknownDriveClone clone(&process_);
  EXPECT_EQ(clone.Prepare(), CLONE_BAD_ARGUMENT);
  EXPECT_TRUE(recorder_->writes.empty());
  // A refused clone adds nothing to the totals, so it does not weigh on the progress of the steps
  // above it.
  EXPECT_EQ(step_.readTotal, 0u);
}

TEST_P(RawClone, ThroughTheDockTheDataNeverPassesTheComputer) {
  kvtest::CopyingDock dock;
  process_.directCopier = &dock;
  ASSERT_TRUE(process_.source->Open());
  clUnknownDriveClone clone(&process_);
  ASSERT_EQ(clone.Prepare(), CLONE_OK);
  StartStep(&root_);
  ASSERT_EQ(clone.Run(), CLONE_OK);
  // One request covers everything but the first sector, hence the + 1 on both sides and length_ -
  // 1. The first sector stays with the clone, which has to write it last.
  EXPECT_EQ(dock.calls, (std::vector<kvtest::DirectCall>{{kSourceStart + 1, kDestinationStart + 1, length_ - 1}}));
  ExpectExactCopy();
  ExpectFirstSectorWrittenLast();
  ExpectNothingOutsideThePartition();
}

INSTANTIATE_TEST_SUITE_P(Volumes, RawClone,
                         ::testing::Values(VolumeSource{"made_by_mkfs_exfat", true, 32768},
                                           // not a multiple of the 64-sector copy unit
                                           VolumeSource{"made_here", false, 32700}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RawClonePreconditions, MissingObjectsAndUnequalUnits) {
  clUnknownDriveClone none;
  EXPECT_EQ(none.Prepare(), CLONE_BAD_ARGUMENT);
  EXPECT_EQ(none.Run(), CLONE_BAD_ARGUMENT);

  kvtest::ProcessOnMemoryDisks disks;
  clUnknownDriveClone clone(&disks.process);
  disks.process.source->geometry.totalSectors = 0;  // empty source volume
  EXPECT_EQ(clone.Prepare(), CLONE_BAD_ARGUMENT);
  disks.process.source->geometry.totalSectors = 4000;
  disks.destinationDisk.badWrites.insert(300);  // the first sector cannot be invalidated
  EXPECT_EQ(clone.Prepare(), CLONE_WRITE_ERROR);
  disks.destinationDisk.badWrites.clear();
  // Prepare can be repeated on the same object after a failure; neither earlier refusal leaves
  // anything behind that blocks it.
  ASSERT_EQ(clone.Prepare(), CLONE_OK);
  // Prepare left the units of both sides equal. Run checks this again, because one unit read has
  // to be one unit written.
  disks.process.destination->geometry.clusterBytes = 4096;
  EXPECT_EQ(clone.Run(), CLONE_WRITE_ERROR);
  disks.process.destination.reset();
  EXPECT_EQ(clone.Run(), CLONE_WRITE_ERROR);
  disks.process.source.reset();
  // The destination is still missing here, which alone gave a write error above. The source is
  // therefore checked first.
  EXPECT_EQ(clone.Run(), CLONE_BAD_ARGUMENT);

  clCustomDriveClone base(&disks.process);
  EXPECT_EQ(base.Prepare(), CLONE_BAD_ARGUMENT);
  EXPECT_EQ(base.Run(), CLONE_BAD_ARGUMENT);
}

}  // namespace
