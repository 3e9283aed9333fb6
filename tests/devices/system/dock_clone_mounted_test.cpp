// A destination bay whose FAT volume the system has mounted, which the layout clear leaves
// in place: the system refuses raw writes into it, so the run locks and dismounts it
// first, and a volume that cannot be locked refuses the run before anything is written.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/clone_setup.h"
#include "engine/copy/clone_result.h"
#include "engine/disk_clone_run.h"
#include "engine/plan/clone_plan.h"
#include "os/device_io.h"
#include "os/volume.h"
#include "os/sim/devices/image_disk.h"
#include "tests/devices/system/system_fixture.h"
#include "tests/engine/boot/boot_area_fixture.h"
#include "tests/support/fsck_fat_report.h"
#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tests/support/temp_dir.h"

namespace {
using kvtest::Quote;
using kvtest::Tool;
// 16 * 2048 = 32768 sectors, which at 512 bytes each is 16 MiB. PlugAndFind passes this size both
// to the dock and to the volume in bay B.
constexpr std::uint64_t kBaySectors = 16 * 2048;
// The edge the tests probe: sector 2047 stays writable while the volume is mounted, sector 2048
// does not. As a byte offset it is 2048 * 512 = 1048576.
constexpr std::uint64_t kMountedStart = 2048;  // sectors, as make_mounted_bay.sh makes it

// Both calls do nothing, so a run waiting through it neither spends time nor dispatches messages.
class clQuietWait : public clIdleWait {
public:
  void ProcessPendingMessages() override {}
  void Sleep(std::uint32_t) override {}
};

// The destination as a program would see it that never takes its volumes out of the way:
// everything passes through but the lock and dismount.
class clVolumeBlindDisk : public clSectorDisk {
public:
  // The wrapped disk is borrowed and must outlive this object. What is not overridden here is
  // answered by clSectorDisk itself and never reaches inner_; that is how the lock and dismount
  // get lost.
  explicit clVolumeBlindDisk(clSectorDisk& inner) : inner_(inner) {}
  bool GetGeometry(std::uint32_t& t, std::uint32_t& s) override { return inner_.GetGeometry(t, s); }
  std::uint32_t GetSectorSize() override { return inner_.GetSectorSize(); }
  std::uint64_t GetSectorCount() override { return inner_.GetSectorCount(); }
  bool ReadSectors(std::uint32_t low, std::uint32_t high, void* buffer, std::uint32_t count) override {
    return inner_.ReadSectors(low, high, buffer, count);
  }
  bool WriteSectors(std::uint32_t low, std::uint32_t high, const void* buffer, std::uint32_t count) override {
    return inner_.WriteSectors(low, high, buffer, count);
  }
  void CloseDevice() override { inner_.CloseDevice(); }
  bool Flush() override { return inner_.Flush(); }
  // The layout calls still reach the real disk, so a run through this wrapper can change the
  // partition table. Only its writes into the mounted volume meet the refusal.
  bool ClearDriveLayout(std::uint32_t signature) override { return inner_.ClearDriveLayout(signature); }
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t count,
                        std::uint32_t bytesPerSector) override {
    return inner_.WriteDriveLayout(signature, entries, count, bytesPerSector);
  }
  // clBlindLookup matches on this number, so it has to be the real disk's own.
  std::int32_t DiskNumber() const override { return inner_.DiskNumber(); }
  bool IsRemoved() const override { return inner_.IsRemoved(); }

private:
  clSectorDisk& inner_;
};

// Swaps the destination alone: asked for number 3 it hands out the blind wrapper, asked for 2 it
// passes on the real source. The run finds its disks through the lookup it is given, so this is
// enough to put the wrapper in its way.
class clBlindLookup : public clDiskLookup {
public:
  clBlindLookup(clDiskLookup& inner, clVolumeBlindDisk& destination) : inner_(inner), destination_(destination) {}
  clSectorDisk* FindDiskByNumber(std::int32_t number) override {
    return number == destination_.DiskNumber() ? &destination_ : inner_.FindDiskByNumber(number);
  }

private:
  clDiskLookup& inner_;
  clVolumeBlindDisk& destination_;
};

class DockCloneMounted : public systest::SystemTest {
protected:
  // A skip returns before the base class is set up, yet gtest still calls TearDown. loader_ is
  // then empty, and resetting an empty optional does nothing.
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "fsck.fat", "mcopy", "mtype", "truncate", "dd", "sha256sum"}))
      GTEST_SKIP() << "sfdisk, mkfs.fat, fsck.fat, mtools or coreutils missing";
    systest::SystemTest::SetUp();
    for (const char* script : {"make_dock_bay.sh", "make_mounted_bay.sh"})
      ASSERT_EQ(kvtest::Run("bash " + Quote(kvtest::FixtureScript(script)) + " " + Quote(tools_.path().string())), 0);
    loader_.emplace();
  }
  // Undone in the reverse order of SetUp: the loader resources go before the base fixture.
  void TearDown() override {
    loader_.reset();
    systest::SystemTest::TearDown();
  }

  std::string SourcePath() const { return (tools_.path() / "bay.img").string(); }
  std::string DestinationPath() const { return (tools_.path() / "mounted.img").string(); }
  std::string Digest(const std::string& path) const { return Tool("sha256sum < " + Quote(path)); }

  // Bay A holds the tools' source disk, bay B the disk with the volume, which the system
  // mounted as F: (FAT, with a volume interface of its own), all found by the map.
  void PlugAndFind() {
    // The devices start before the dock is plugged in, so the map learns of it from the arrival
    // messages. The volume is mounted before those are sent, so that it is there to be found along
    // with its disk. A failed ASSERT only leaves this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NO_FATAL_FAILURE(StartDevices());
    // The last numbers, 2 and 3, are the device numbers by which Clone finds the two bays.
    auto source = clImageDisk::Open(SourcePath(), 512, 2, /*readOnly=*/true);
    auto destination = clImageDisk::Open(DestinationPath(), 512, 3);
    ASSERT_TRUE(source && destination);
    dock_ = PlugDock(2, 2, 0, 0, kBaySectors, {}, std::move(source), std::move(destination));
    volume_ = &MountBayBVolume(dock_, kMountedStart, kBaySectors,
                               "\\\\?\\storage#volume#{0f1e2d3c-0000-0000-0000-000000000007}#0000000000200000#"
                               "{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}");
    BroadcastArrivals(dock_);
    // 1100 ms outlasts the quiet second the map waits for after the last message.
    os::sim::AdvanceTime(1100);
    ASSERT_EQ(glue->DockList()->DockCount(), 1);
  }

  // The plan from bay A onto bay B, run through lookup; its message number.
  std::uint32_t Clone(clDiskLookup& lookup) {
    // Planning uses the real disks from the dock list; lookup serves the run alone. ASSERT cannot
    // be used in a function that returns a value, so a missing bay is reported by EXPECT and ends
    // in ~0u, which is not the 0 of a successful run.
    clKestovarDeviceList* docks = glue->DockList();
    clSectorDisk* source = docks->FindDiskByNumber(2);
    clSectorDisk* destination = docks->FindDiskByNumber(3);
    EXPECT_TRUE(source && destination);
    if (!source || !destination) return ~0u;
    EXPECT_EQ(SetUpClone(*source, *destination, sourceList_, planned_).status, CloneSetupStatus::kPlanned);
    // Kept in the fixture rather than as a local, so a test can still ask for Notes() and
    // DestinationWritten() after the run has ended.
    run_.emplace(lookup, sourceList_, planned_);
    run_->idleWait = &wait_;
    run_->directCopier = docks;
    clStep overall;
    bool cancel = false;
    return run_->RunDiskClone(&overall, &cancel);
  }

  // Counts bay B's failed writes with access denied as the error; writes failing for another
  // reason are left out.
  std::size_t RefusedWrites() const {
    std::size_t n = 0;
    for (const os::sim::TransferRecord& t : dock_.bays[1]->transfers)
      if (t.write && !t.ok && t.error == os::kErrorAccessDenied) ++n;
    return n;
  }
  // Looks at the control codes sent to the volume, not to the disk. Each comparison adds 0 or 1.
  std::size_t Requests(std::uint32_t code) const {
    std::size_t n = 0;
    for (std::uint32_t c : volume_->requests) n += c == code;
    return n;
  }

  kvtest::TempDir tools_;
  std::optional<kvtest::LoaderResources> loader_;
  systest::SimDock dock_;
  os::sim::SimVolume* volume_ = nullptr;
  clPartitionEntryList sourceList_, planned_;
  std::optional<clDiskCloneRun> run_;
  clQuietWait wait_;
};

// Reading the boot sector works even while the volume is mounted. The later write to the same
// sector puts back the bytes just read, so the volume's content stays as it was.
TEST_F(DockCloneMounted, TheSystemRefusesRawWritesIntoTheMountedVolumeUntilItIsLockedAndDismounted) {
  ASSERT_NO_FATAL_FAILURE(PlugAndFind());
  clDisk* bayB = ProgramDisk(3);
  ASSERT_NE(bayB, nullptr);
  std::vector<std::uint8_t> sector(512, 0);
  ASSERT_TRUE(bayB->Read(kMountedStart, sector.data(), 1));
  EXPECT_TRUE(bayB->Write(kMountedStart - 1, sector.data(), 1)) << "before the volume";
  EXPECT_FALSE(bayB->Write(kMountedStart, sector.data(), 1)) << "its boot sector";
  EXPECT_GT(RefusedWrites(), 0u);

  std::string refused;
  ASSERT_TRUE(bayB->DismountVolumes(refused)) << refused;
  // The lock outlasts DismountVolumes and is held until ReleaseVolumes; the write succeeds in
  // between.
  EXPECT_NE(volume_->lockedBy, 0u);
  EXPECT_TRUE(volume_->dismounted);
  EXPECT_TRUE(bayB->Write(kMountedStart, sector.data(), 1));
  bayB->ReleaseVolumes();
  EXPECT_EQ(volume_->lockedBy, 0u);
}

// The counterpart to the next test: without it, a clone that succeeds would not show that the lock
// was needed. No lock request may arrive, or the wrapper would have let one through.
TEST_F(DockCloneMounted, ARunThatLeftTheVolumeMountedWouldFailWithAccessDenied) {
  ASSERT_NO_FATAL_FAILURE(PlugAndFind());
  clKestovarDeviceList* docks = glue->DockList();
  clSectorDisk* destination = docks->FindDiskByNumber(3);
  ASSERT_NE(destination, nullptr);
  clVolumeBlindDisk blind(*destination);
  clBlindLookup lookup(*docks, blind);
  EXPECT_EQ(Clone(lookup), kMsgWriteFailed);
  EXPECT_GT(RefusedWrites(), 0u);
  EXPECT_EQ(Requests(os::kFsctlLockVolume), 0u);
}

TEST_F(DockCloneMounted, TheRunLocksAndDismountsTheVolumeAndTheCloneChecksClean) {
  ASSERT_NO_FATAL_FAILURE(PlugAndFind());
  const std::string sourceBefore = Digest(SourcePath());
  ASSERT_EQ(Clone(*glue->DockList()), 0u);
  EXPECT_EQ(RefusedWrites(), 0u);
  // One lock spans both dismounts, so it is not given up between the clear and the copy.
  EXPECT_EQ(Requests(os::kFsctlLockVolume), 1u);
  // Once before the clear, once after it mounted the volume again.
  EXPECT_EQ(Requests(os::kFsctlDismountVolume), 2u);
  EXPECT_EQ(volume_->lockedBy, 0u) << "the lock ends with the run";
  // The run holds the dock list as its directCopier and the list is reached through glue, so the
  // run goes first.
  run_.reset();
  glue.reset();
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
  EXPECT_EQ(Digest(SourcePath()), sourceBefore) << "the source is never written";

  const auto want = kvtest::DumpPartitionTable(SourcePath());
  const auto got = kvtest::DumpPartitionTable(DestinationPath());
  EXPECT_EQ(got.label, "dos");
  // Guards the comparison below: two empty partition lists would also be equal.
  ASSERT_EQ(want.partitions.size(), 1u);
  EXPECT_EQ(got.partitions, want.partitions);
  const std::string part = (tools_.path() / "cloned.img").string();
  // Skipping 2048 sectors of 512 bytes drops the first 1 MiB, which leaves an image that begins at
  // the volume's boot sector, as fsck.fat and mtype expect.
  Tool("dd if=" + Quote(DestinationPath()) + " of=" + Quote(part) + " bs=512 skip=2048 status=none");
  // Starts at -1 so that a status never filled in cannot pass for success.
  int status = -1;
  const std::string report = Tool("fsck.fat -n " + Quote(part), &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_TRUE(kvtest::FsckFatSaysOnlyItsSummary(report)) << report;
  EXPECT_EQ(Tool("MTOOLS_SKIP_CHECK=1 mtype -i " + Quote(part) + " ::/DOCS/DEEP/AGAIN.TXT"), "the source bay\n");
}

TEST_F(DockCloneMounted, AVolumeInUseRefusesTheRunBeforeAnythingIsWritten) {
  ASSERT_NO_FATAL_FAILURE(PlugAndFind());
  // Makes the lock fail, which has to stop the run ahead of the layout clear and the copy.
  volume_->inUse = true;
  const std::string before = Digest(DestinationPath());
  // Drops what plugging in and finding the dock recorded, so the loops below judge only what Clone
  // causes.
  dock_.bays[1]->transfers.clear();
  dock_.bays[1]->requests.clear();
  ASSERT_EQ(Clone(*glue->DockList()), kMsgWriteFailed);
  EXPECT_FALSE(run_->DestinationWritten());
  bool named = false;
  for (const std::string& note : run_->Notes()) named = named || note.find("volume F:") != std::string::npos;
  EXPECT_TRUE(named) << "the note names the volume";
  for (const os::sim::TransferRecord& t : dock_.bays[1]->transfers) EXPECT_FALSE(t.write) << "at " << t.offset;
  // Clearing the table is a control request and does not show among the transfers, so it is
  // checked apart from them.
  for (const os::sim::ControlRecord& r : dock_.bays[1]->requests)
    EXPECT_NE(r.code, os::kIoctlDiskSetDriveLayout) << "the table is not cleared";
  // A copy made by the dock's chip from bay to bay is counted at the bridge, so this covers the
  // other way data could reach bay B.
  EXPECT_EQ(dock_.bridge->bytesCopied, 0u);
  EXPECT_EQ(volume_->lockedBy, 0u);
  EXPECT_FALSE(volume_->dismounted);
  run_.reset();
  glue.reset();
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
  EXPECT_EQ(Digest(DestinationPath()), before) << "not a byte of the destination changed";
  // The @@ suffix gives mtools the byte offset 1048576, so the old file is read in place from the
  // whole-disk image.
  EXPECT_EQ(Tool("MTOOLS_SKIP_CHECK=1 mtype -i " + Quote(DestinationPath()) + "@@" +
                 std::to_string(kMountedStart * 512) + " ::/OLD.TXT"),
            "what bay B held before\n");
}
}  // namespace
