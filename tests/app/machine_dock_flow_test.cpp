// The main program with the dock of a machine file, plugged and unplugged through its
// control commands as KestovarSim.exe's user does: the program follows every change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
}  // namespace
