// The dock list fed by the device map's events as the main controller feeds it: docks
// come with their disks, the master device moves on, the system disk stays out.
#include <gtest/gtest.h>

#include "tests/devices/system/system_fixture.h"

namespace {
using systest::Describe;
using systest::SystemTest;

// "docks/members of the master" after each disk event.
std::string DockState(clKestovarDeviceList* docks) {
  const int members = docks->masterDevice ? docks->masterDevice->MemberCount() : 0;
  return std::to_string(docks->DockCount()) + "/" + std::to_string(members);
}

TEST_F(SystemTest, TheDockAppearsWithItsFirstDiskAndTheSecondJoinsIt) {
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  std::vector<std::string> states;
  afterEvent = [&](clDevice* d) {
    if (d->kind == DeviceKind::Disk) states.push_back(Describe(d) + " " + DockState(glue->DockList()));
  };
  systest::SimDock dock = PlugDock(2, 2, 'E', 'F');
  BroadcastArrivals(dock);
  os::sim::AdvanceTime(100);
  EXPECT_EQ(states, (std::vector<std::string>{"disk 2 1/1", "disk 3 1/2"}));
  clKestovarDeviceList* docks = glue->DockList();
  ASSERT_NE(docks->masterDevice, nullptr);
  EXPECT_EQ(docks->masterDevice, docks->FirstDock());
  // The chip told the bays apart: bay A is its port 0.
  EXPECT_EQ(docks->BusLabel(ProgramDisk(2)), u"USB-A");
  EXPECT_EQ(docks->BusLabel(ProgramDisk(3)), u"USB-B");
  EXPECT_EQ(docks->FindDiskByNumber(3), ProgramDisk(3));
  EXPECT_TRUE(docks->CanCopyDirect(ProgramDisk(2), ProgramDisk(3)));
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

TEST_F(SystemTest, TheMasterDevicePassesToTheNextDockWhenTheFirstIsUnplugged) {
  systest::SimDock first = PlugDock(1, 2, 0, 0);
  systest::SimDock second = PlugDock(2, 4, 0, 0);
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  os::sim::AdvanceTime(100);
  clKestovarDeviceList* docks = glue->DockList();
  ASSERT_EQ(docks->DockCount(), 2);
  ASSERT_NE(docks->masterDevice, nullptr);
  EXPECT_EQ(docks->masterDevice->MemberIndex(ProgramDisk(2)), 0);
  EXPECT_EQ(docks->BusLabel(ProgramDisk(4)), u"") << "not a member of the master device";

  const int pagesBefore = host.pageSelections;
  UnplugDock(first);
  os::sim::AdvanceTime(100);
  EXPECT_EQ(docks->DockCount(), 1);
  ASSERT_NE(docks->masterDevice, nullptr);
  EXPECT_EQ(docks->masterDevice->MemberIndex(ProgramDisk(4)), 0);
  EXPECT_EQ(docks->masterDevice->MemberCount(), 2);
  EXPECT_EQ(docks->BusLabel(ProgramDisk(4)), u"USB-A");
  EXPECT_GT(host.pageSelections, pagesBefore);
  EXPECT_EQ(host.cancelled, (std::vector<std::int32_t>{2, 3}));

  UnplugDock(second);
  os::sim::AdvanceTime(100);
  EXPECT_EQ(docks->DockCount(), 0);
  EXPECT_EQ(docks->masterDevice, nullptr);
}

TEST_F(SystemTest, AUsbDiskHoldingTheSystemDriveIsThePcAndNeverOfferedToADock) {
  // The Windows folder lies on C:, here a volume in bay A.
  systest::SimDock dock = PlugDock(2, 2, 'C', 'F');
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  os::sim::AdvanceTime(100);
  clKestovarDeviceList* docks = glue->DockList();
  ASSERT_NE(ProgramDisk(2), nullptr);
  EXPECT_EQ(glue->SystemDriveDisk(), ProgramDisk(2));
  EXPECT_EQ(docks->systemDisk, ProgramDisk(2));
  EXPECT_EQ(docks->BusLabel(ProgramDisk(2)), u"PC");
  ASSERT_EQ(docks->DockCount(), 1);
  EXPECT_EQ(docks->masterDevice->MemberIndex(ProgramDisk(2)), -1);
  EXPECT_EQ(docks->masterDevice->MemberCount(), 1);
  EXPECT_EQ(docks->masterDevice->MemberIndex(ProgramDisk(3)), 0);
  EXPECT_FALSE(docks->CanCopyDirect(ProgramDisk(2), ProgramDisk(3)));
}
}  // namespace
