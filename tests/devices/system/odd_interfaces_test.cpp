// The dock is recognised with both bays, each disk and drive under its own interface, on
// a machine whose SetupAPI lists before the dock a disk with two interfaces and a card
// reader and a volume with none.
#include <gtest/gtest.h>

#include <string>

#include "devices/model/drive.h"
#include "tests/devices/drives/drive_fixture.h"
#include "tests/devices/system/system_fixture.h"

namespace {
using systest::SystemTest;

TEST_F(SystemTest, TheDockAfterDevicesWithTwoInterfacesOrNoneHasBothBaysUnderTheirOwnPaths) {
  os::sim::SimDiskParams internal = Params(1);
  internal.moreInterfacePaths = {
      "\\\\?\\usbstor#disk&ven_kestovar&prod_bay_1&rev_1.00#0000001&1#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}"};
  os::sim::SimDisk& internalDisk = AddDisk(internal, 4096);
  os::sim::SimDiskParams reader = Params(7);
  reader.withoutInterface = true;
  AddDisk(reader, 1024);
  os::sim::SimVolumeParams cardVolume;
  cardVolume.withoutInterface = true;
  cardVolume.deviceName = "\\Device\\HarddiskVolume7";
  os::sim::AddSimVolume(cardVolume);
  systest::SimDock dock = PlugDock(2, 2, 'E', 'F');
  const std::string volumePaths[2] = {drvtest::VolumePathFor(2), drvtest::VolumePathFor(3)};
  for (int bay = 0; bay < 2; ++bay) dock.volumes[bay]->params.interfacePath = volumePaths[bay];
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  BroadcastArrivals(dock);
  os::sim::AdvanceTime(100);

  const struct {
    int number;
    const os::sim::SimDisk* sim;
  } disks[] = {{1, &internalDisk}, {2, dock.bays[0]}, {3, dock.bays[1]}};
  for (const auto& d : disks) {
    SCOPED_TRACE(d.number);
    clDisk* disk = ProgramDisk(d.number);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->devInst, d.sim->node);
    EXPECT_EQ(disk->devicePath, d.sim->DevicePath());
  }
  // Nothing else: the reader has no interface, and no disk is listed twice.
  EXPECT_EQ(ProgramDisk(7), nullptr);
  EXPECT_EQ(Count(glue->Map()->diskList), 3u);

  clKestovarDeviceList* docks = glue->DockList();
  ASSERT_NE(docks->masterDevice, nullptr);
  EXPECT_EQ(docks->masterDevice->MemberCount(), 2);
  EXPECT_EQ(docks->BusLabel(ProgramDisk(2)), u"USB-A");
  EXPECT_EQ(docks->BusLabel(ProgramDisk(3)), u"USB-B");

  clDeviceList* drives = glue->Map()->driveList;
  for (int bay = 0; bay < 2; ++bay) {
    SCOPED_TRACE(bay);
    const char letter = bay == 0 ? 'E' : 'F';
    clDevice* drive = nullptr;
    for (clDevice* d = drives->FirstDevice(); d; d = drives->NextDevice(d))
      if (static_cast<clDrive*>(d)->letter == letter) drive = d;
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->devInst, dock.volumes[bay]->node);
    EXPECT_EQ(drive->devicePath, dock.volumes[bay]->DevicePath());
  }
}
}  // namespace
