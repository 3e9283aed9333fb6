// The device map, the dock list and the engine together: a dock plugged in on the
// simulated machine, bay A cloned onto bay B as the program clones, and bay B pulled out
// while the copy runs.
#include <gtest/gtest.h>

#include <optional>

#include "engine/clone_setup.h"
#include "engine/plan/clone_plan.h"
#include "engine/copy/clone_result.h"
#include "engine/disk_clone_run.h"
#include "os/sim/devices/image_disk.h"
#include "tests/engine/boot/boot_area_fixture.h"
#include "tests/support/fsck_fat_report.h"
#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/devices/system/system_fixture.h"

namespace {

using kvtest::Tool;
constexpr std::uint64_t kBaySectors = 16 * 2048;  // of the disks make_dock_bay.sh makes

// The engine's message pumps during a run; the clone's own loop has nothing to do here.
class clQuietWait : public clIdleWait {
public:
  void ProcessPendingMessages() override { ++pumps; }
  void Sleep(std::uint32_t) override {}
  int pumps = 0;
};

class DockClone : public systest::SystemTest {
protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "fsck.fat", "mmd", "mcopy", "mdir", "truncate", "dd"}))
      GTEST_SKIP() << "sfdisk, mkfs.fat, fsck.fat, mtools or truncate missing";
    systest::SystemTest::SetUp();
    ASSERT_EQ(kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_dock_bay.sh").string() + "' '" +
                          tools_.path().string() + "'"),
              0);
    loader_.emplace();
  }
  void TearDown() override {
    loader_.reset();
    systest::SystemTest::TearDown();
  }

  std::string SourcePath() const { return (tools_.path() / "bay.img").string(); }
  std::string DestinationPath() const { return (tools_.path() / "blank.img").string(); }

  // The dock with the tools' disk in bay A (read-only, as the cloner opens a source) and a
  // blank one in bay B, plugged in and found by the map.
  void PlugAndFind(const os::sim::SimBridgeParams& bridge) {
    ASSERT_NO_FATAL_FAILURE(StartDevices());
    auto source = clImageDisk::Open(SourcePath(), 512, 2, /*readOnly=*/true);
    auto destination = clImageDisk::Create(DestinationPath(), 512, kBaySectors, 3);
    ASSERT_TRUE(source && destination);
    dock_ = PlugDock(2, 2, 0, 0, kBaySectors, bridge, std::move(source), std::move(destination));
    BroadcastArrivals(dock_);
    os::sim::AdvanceTime(1100);
    ASSERT_EQ(glue->DockList()->DockCount(), 1);
  }

  // Bay A planned onto bay B and cloned by the run through the dock list; its message
  // number. The source's row label: "USB-A" where the chip told the bays apart, "USB"
  // where it could not.
  std::uint32_t CloneBayAOntoBayB(const std::u16string& sourceLabel) {
    clKestovarDeviceList* docks = glue->DockList();
    clSectorDisk* source = docks->FindDiskByNumber(2);
    clSectorDisk* destination = docks->FindDiskByNumber(3);
    EXPECT_TRUE(source && destination);
    if (!source || !destination) return ~0u;
    const std::u16string label = docks->BusLabel(static_cast<clDisk*>(source));
    EXPECT_EQ(label, sourceLabel) << std::string(label.begin(), label.end());
    EXPECT_EQ(SetUpClone(*source, *destination, sourceList_, planned_).status, CloneSetupStatus::kPlanned);
    EXPECT_EQ(planned_.layout.diskNumber, 3u);
    clDiskCloneRun run(*docks, sourceList_, planned_);
    run.idleWait = &wait_;
    run.directCopier = docks;
    clStep overall;
    bool cancel = false;
    return run.RunDiskClone(&overall, &cancel);
  }

  kvtest::TempDir tools_;
  std::optional<kvtest::LoaderResources> loader_;
  systest::SimDock dock_;
  clPartitionEntryList sourceList_, planned_;
  clQuietWait wait_;
};

TEST_F(DockClone, BayAIsClonedOntoBayBAndChecksClean) {
  const std::string before = Tool("sha256sum < '" + SourcePath() + "'");
  ASSERT_NO_FATAL_FAILURE(PlugAndFind({}));
  ASSERT_EQ(CloneBayAOntoBayB(u"USB-A"), 0u);
  glue.reset();
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
  EXPECT_EQ(Tool("sha256sum < '" + SourcePath() + "'"), before) << "the source is never written";

  const auto want = kvtest::DumpPartitionTable(SourcePath());
  const auto got = kvtest::DumpPartitionTable(DestinationPath());
  EXPECT_EQ(got.label, "dos");
  ASSERT_EQ(want.partitions.size(), 1u);
  EXPECT_EQ(got.partitions, want.partitions);
  const std::string volume = (tools_.path() / "volume.img").string();
  Tool("dd if='" + DestinationPath() + "' of='" + volume + "' bs=512 skip=2048 status=none");
  int status = -1;
  const std::string report = Tool("fsck.fat -n '" + volume + "'", &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_TRUE(kvtest::FsckFatSaysOnlyItsSummary(report)) << report;
  const std::string hello = Tool("MTOOLS_SKIP_CHECK=1 mtype -i '" + volume + "' ::/DOCS/DEEP/AGAIN.TXT");
  EXPECT_EQ(hello, "the source bay\n");
  const std::string listing = Tool("MTOOLS_SKIP_CHECK=1 mdir -i '" + volume + "' ::/DOCS");
  EXPECT_NE(listing.find("BIG      BIN    700000"), std::string::npos) << listing;
}

TEST_F(DockClone, PullingBayBOutDuringTheCopyEndsTheRunWithAWriteFailure) {
  // A chip that cannot copy between its bays: every sector goes through the computer.
  os::sim::SimBridgeParams bridge;
  bridge.inquiryTag = "j329";
  bridge.copyCapable = false;
  ASSERT_NO_FATAL_FAILURE(PlugAndFind(bridge));
  // The run writes the volume's used clusters in a dozen large writes; the sixth fails.
  constexpr int kPulledAtWrite = 6;
  os::sim::SimDisk* bayB = dock_.bays[1];
  clImageDisk* image = bayB->image.get();
  const std::string path = bayB->params.interfacePath;
  int writes = 0;
  bayB->transferHandler = [&, bayB, image, path](bool write, std::uint64_t offset, void* buffer, std::uint32_t count,
                                                 std::uint32_t& error) {
    if (write && ++writes == kPulledAtWrite) {
      // Pulled out: the disk leaves the machine and the system says so.
      os::sim::VanishSimDisk(*bayB);
      os::sim::BroadcastDeviceChange(os::kDbtDeviceRemoveComplete,
                                     os::sim::InterfaceRecord(os::kGuidDevInterfaceDisk, path));
    }
    if (!bayB->present) {
      error = os::kErrorFileNotFound;
      return false;
    }
    const std::uint64_t lba = offset / 512;
    const auto low = static_cast<std::uint32_t>(lba), high = static_cast<std::uint32_t>(lba >> 32);
    return write ? image->WriteSectors(low, high, buffer, count / 512) : image->ReadSectors(low, high, buffer, count / 512);
  };
  EXPECT_EQ(CloneBayAOntoBayB(u"USB"), kMsgWriteFailed);
  EXPECT_EQ(writes, kPulledAtWrite);
  // Nothing reaches the destination after the failure.
  bool failed = false;
  int writtenAfter = 0;
  for (const os::sim::TransferRecord& t : bayB->transfers) {
    if (t.write && !t.ok) failed = true;
    if (failed && t.write && t.ok) ++writtenAfter;
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(writtenAfter, 0);
  EXPECT_EQ(dock_.bridge->bytesCopied, 0u);
  // The map's next ticks drop bay B; the dock keeps bay A.
  os::sim::AdvanceTime(200);
  EXPECT_EQ(ProgramDisk(3), nullptr);
  ASSERT_EQ(glue->DockList()->DockCount(), 1);
  EXPECT_EQ(glue->DockList()->masterDevice->MemberCount(), 1);
  EXPECT_EQ(host.cancelled, std::vector<std::int32_t>{3});
}
}  // namespace
