// The main program with the dock of a machine file, plugged and unplugged through its
// control commands as KestovarSim.exe's user does: the program follows every change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "os/sim/devices/machine_dock.h"
#include "tests/app/app_rig.h"

namespace {
using namespace apptest;

class MachineDockFlow : public AppFlow {
protected:
  // The tools' FAT disk in bay A, a blank larger one in bay B, as a machine file says.
  std::unique_ptr<os::sim::clMachineDock> MakeDock() {
    EXPECT_EQ(kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_dock_bay.sh").string() + "' '" +
                          tools_.path().string() + "'"),
              0);
    std::ofstream{DestinationPath()};
    std::filesystem::resize_file(DestinationPath(), (kBaySectors + 4096) * 512);
    os::sim::MachineDescription m;
    std::string why;
    EXPECT_TRUE(os::sim::ParseMachineFile("[bay A]\nimage = bay.img\nread-only = yes\n[bay B]\nimage = blank.img\n",
                                          m, why));
    return std::make_unique<os::sim::clMachineDock>(m, tools_.path().string(), "", "");
  }
  void Run(os::sim::clMachineDock& dock, os::sim::ControlCommand::Target target, bool plug) {
    ASSERT_TRUE(dock.Run({target, plug}));
    os::sim::AdvanceTime(1100);
  }
};

TEST_F(MachineDockFlow, ThePagesFollowThePlugsAndUnplugs) {
  if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "mmd", "mcopy", "truncate", "dd"}))
    GTEST_SKIP() << "sfdisk, mkfs.fat, mtools or truncate missing";
  auto dock = MakeDock();
  std::string why;
  ASSERT_TRUE(dock->Start(why)) << why;
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  os::sim::AdvanceTime(1100);
  ASSERT_EQ(c_->activePage, c_->pageDiskToDisk) << "the dock plugged in at the start";
  using T = os::sim::ControlCommand;
  struct Step {
    T::Target target;
    bool plug;
    bool diskToDisk, sourceShown, destinationShown;  // the page and its rows afterwards
  };
  const Step steps[] = {
      {T::kDock, false, false, false, false},
      {T::kDock, true, true, true, true},
      // A dock with one disk has nothing to clone: the program waits on the no-disk page.
      {T::kBayB, false, false, false, false},
      {T::kBayB, true, true, true, true},
      {T::kBayA, false, false, false, false},
      {T::kBayA, true, true, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.plug ? "plug " : "unplug ") + "DAB"[s.target]);
    ASSERT_NO_FATAL_FAILURE(Run(*dock, s.target, s.plug));
    EXPECT_EQ(c_->activePage == c_->pageDiskToDisk, s.diskToDisk);
    if (!s.diskToDisk) continue;
    EXPECT_EQ(c_->workArea->sourceRow->Visible(), s.sourceShown);
    EXPECT_EQ(c_->workArea->destinationRow->Visible(), s.destinationShown);
  }
}

// The machine file's system disk is the no-disk page's source, labelled "PC", and stays
// out of the dock: with one bay's disk plugged there is still nothing to clone to.
TEST_F(MachineDockFlow, TheSystemDiskIsTheNoDiskPagesSourceAndNeverADestination) {
  if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "mmd", "mcopy", "truncate", "dd"}))
    GTEST_SKIP() << "sfdisk, mkfs.fat, mtools or truncate missing";
  auto dock = MakeDock();
  const std::string pc = (tools_.path() / "pc.img").string();
  ASSERT_EQ(kvtest::Run("truncate -s 8M '" + pc + "' && printf 'start=2048, type=6\\n' | sfdisk -q '" + pc +
                        "' >/dev/null && mkfs.fat -F 16 -s 1 --offset 2048 '" + pc + "' 7168 >/dev/null"),
            0);
  os::sim::MachineDescription m;
  std::string why;
  ASSERT_TRUE(os::sim::ParseMachineFile("[system disk]\nimage = pc.img\n[dock]\nplugged = no\n[bay A]\n"
                                        "image = bay.img\nread-only = yes\n[bay B]\nimage = blank.img\n",
                                        m, why))
      << why;
  dock = std::make_unique<os::sim::clMachineDock>(m, tools_.path().string(), "", "");
  ASSERT_TRUE(dock->Start(why)) << why;
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  os::sim::AdvanceTime(1100);
  using T = os::sim::ControlCommand;
  const struct {
    T::Target target;
    bool plug;
  } steps[] = {{T::kDock, false}, {T::kDock, true}, {T::kBayB, false}, {T::kBayA, false}, {T::kBayB, true}};
  bool first = true;
  int alone = -1;  // the source row's width with nothing beside it
  for (const auto& s : steps) {
    if (!std::exchange(first, false)) ASSERT_NO_FATAL_FAILURE(Run(*dock, s.target, s.plug));
    SCOPED_TRACE(std::string(s.plug ? "plug " : "unplug ") + "DAB"[s.target]);
    const bool both = dock->DockPlugged() && dock->BayPlugged(0) && dock->BayPlugged(1);
    EXPECT_EQ(c_->activePage == c_->pageDiskToDisk, both);
    if (both) {
      EXPECT_NE(Narrow(c_->workArea->sourceRow->diskLabel->Caption()), "Disk 0");
      EXPECT_NE(Narrow(c_->workArea->destinationRow->diskLabel->Caption()), "Disk 0");
      continue;
    }
    ASSERT_EQ(c_->activePage, c_->pageNoDisk);
    EXPECT_TRUE(c_->workArea->sourceRow->Visible());
    EXPECT_EQ(Narrow(c_->workArea->sourceRow->diskLabel->Caption()), "Disk 0");
    EXPECT_EQ(Narrow(c_->workArea->sourceBlock.busLabel->Caption()), "PC");
    EXPECT_FALSE(c_->workArea->destinationRow->Visible());
    // On its own scale, whatever the dock showed before.
    if (alone < 0) alone = c_->workArea->sourceRow->Width();
    EXPECT_EQ(c_->workArea->sourceRow->Width(), alone);
  }
}
}  // namespace
