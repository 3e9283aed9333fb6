// The main program cloning onto a bay whose FAT volume the system has mounted as F:: the
// run locks and dismounts it and completes; while another program holds files open on
// it, the run ends with the write error naming the destination disk, which is untouched.
#include <gtest/gtest.h>

#include <string>

#include "os/sim/devices/sim_volumes.h"
#include "os/volume.h"
#include "tests/app/app_rig.h"

namespace {
using namespace apptest;

class MountedDestinationFlow : public AppFlow {
protected:
  void SetUp() override {
    AppFlow::SetUp();
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "fsck.fat", "mmd", "mcopy", "mtype", "truncate", "dd", "sha256sum"}))
      GTEST_SKIP() << "sfdisk, mkfs.fat, fsck.fat, mtools or coreutils missing";
    for (const char* script : {"make_dock_bay.sh", "make_mounted_bay.sh"})
      ASSERT_EQ(kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures" / script).string() + "' '" +
                            tools_.path().string() + "'"),
                0);
  }

  std::string MountedPath() const { return (tools_.path() / "mounted.img").string(); }

  // Bay A the tools' FAT source, bay B the disk whose volume (from sector 2048) is F:.
  void PlugDockWithMountedDestination() {
    auto source = clImageDisk::Open(SourcePath(), 512, 2, /*readOnly=*/true);
    auto destination = clImageDisk::Open(MountedPath(), 512, 3);
    ASSERT_TRUE(source && destination);
    dock_ = PlugDock(2, 2, 0, 0, kBaySectors, {}, std::move(source), std::move(destination));
    volume_ = &MountBayBVolume(dock_, 2048, kBaySectors);
    BroadcastArrivals(dock_);
    os::sim::AdvanceTime(1100);
  }

  // Start, then the confirmation answered; the one message box the run ends with.
  std::string CloneThroughTheWindow() {
    c_->ShowMainWindow();
    EXPECT_TRUE(c_->pageDiskToDisk->startButton->GetEnabled());
    Click(*program_.mainForm, c_->pageDiskToDisk->startButton);
    EXPECT_TRUE(c_->confirmDialog->Visible());
    AnswerMessages();
    os::SetForegroundWindow(c_->confirmDialog->Handle());
    os::sim::PressKey(os::kVkReturn);
    EXPECT_EQ(messages_.size(), 1u);
    return messages_.empty() ? std::string() : Narrow(messages_.back());
  }

  std::size_t LockRequests() const {
    std::size_t n = 0;
    for (std::uint32_t code : volume_->requests) n += code == os::kFsctlLockVolume;
    return n;
  }

  os::sim::SimVolume* volume_ = nullptr;
};

TEST_F(MountedDestinationFlow, TheVolumeIsLockedForTheRunAndTheCloneCompletes) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(PlugDockWithMountedDestination());
  ASSERT_EQ(c_->activePage, c_->pageDiskToDisk);
  EXPECT_EQ(CloneThroughTheWindow(), "Clone complete !");
  EXPECT_EQ(LockRequests(), 1u);
  EXPECT_EQ(volume_->lockedBy, 0u) << "released with the run";
  for (const os::sim::TransferRecord& t : dock_.bays[1]->transfers)
    EXPECT_FALSE(t.write && !t.ok) << "a write refused at " << t.offset;

  program_.Stop();
  glue.reset();
  EXPECT_EQ(kvtest::DumpPartitionTable(MountedPath()).partitions, kvtest::DumpPartitionTable(SourcePath()).partitions);
  const std::string part = (tools_.path() / "cloned.img").string();
  Tool("dd if='" + MountedPath() + "' of='" + part + "' bs=512 skip=2048 count=30720 status=none");
  int status = -1;
  const std::string report = Tool("fsck.fat -n '" + part + "'", &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(Tool("MTOOLS_SKIP_CHECK=1 mtype -i '" + part + "' ::/DOCS/DEEP/AGAIN.TXT"), "the source bay\n");
}

TEST_F(MountedDestinationFlow, AVolumeInUseEndsTheRunWithTheWriteErrorAndTheDestinationUntouched) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(PlugDockWithMountedDestination());
  ASSERT_EQ(c_->activePage, c_->pageDiskToDisk);
  volume_->inUse = true;
  const std::string before = Tool("sha256sum < '" + MountedPath() + "'");
  EXPECT_EQ(CloneThroughTheWindow(), "Write HD failed !\r\nDisk 3");
  EXPECT_FALSE(c_->Running());
  for (const os::sim::TransferRecord& t : dock_.bays[1]->transfers) EXPECT_FALSE(t.write) << "at " << t.offset;
  EXPECT_EQ(volume_->lockedBy, 0u);
  program_.Stop();
  glue.reset();
  EXPECT_EQ(Tool("sha256sum < '" + MountedPath() + "'"), before);
}
}  // namespace
