// The device map with the program's lists over the simulated machine: a clone dock
// plugged in and out, announced in tree order a quiet second after the system's messages.
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/model/drive_list.h"
#include "devices/model/hid_list.h"
#include "tests/devices/system/system_fixture.h"

namespace {
using systest::SystemTest;

TEST_F(SystemTest, PluggingTheDockInIsAnnouncedInTreeOrderAQuietSecondAfterTheLastMessage) {
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  os::sim::AdvanceTime(100);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+controller", "+root hub"}));

  systest::SimDock dock = PlugDock(2, 2, 'E', 'F');
  // The system reports a change of its device tree and nothing else yet.
  os::sim::BroadcastDeviceChange(os::kDbtDevNodesChanged);
  os::sim::AdvanceTime(500);
  os::sim::BroadcastDeviceChange(os::kDbtDevNodesChanged);  // the quiet second starts again
  os::sim::AdvanceTime(900);
  EXPECT_TRUE(TakeEvents().empty());
  os::sim::AdvanceTime(200);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+usb 1-2", "+usb 1-2-3", "+disk 2", "+disk 3", "+drive E",
                                                    "+drive F"}));
  // Volumes lie on their disks by device number; the dock list asks the drive list.
  clDriveList* drives = glue->Drives();
  ASSERT_NE(drives, nullptr);
  for (const auto& [letter, number] : {std::pair{'E', 2}, std::pair{'F', 3}}) {
    clDrive* drive = drives->FindByLetter(letter);
    ASSERT_NE(drive, nullptr) << letter;
    EXPECT_EQ(drive->GetDisk(), ProgramDisk(number)) << letter;
    EXPECT_EQ(glue->DriveLetterOfDisk(ProgramDisk(number)), letter);
    EXPECT_EQ(glue->DockList()->DiskIconPath(ProgramDisk(number)), (std::string{letter, ':', '\\'}));
  }
  // Both disks hang on the dock's USB device.
  clUsbDevice* usb = AsUsbDevice(ProgramDisk(2)->GetUsbDevice());
  ASSERT_NE(usb, nullptr);
  EXPECT_EQ(usb->devInst, dock.usb->node);
  EXPECT_EQ(ProgramDisk(3)->GetUsbDevice(), usb);
  EXPECT_EQ(os::sim::OpenUsbHandles(), 0u);
  for (os::sim::SimDisk* bay : dock.bays) EXPECT_EQ(bay->opens, bay->closes) << bay->params.deviceNumber;
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

TEST_F(SystemTest, ArrivalMessagesAddWhatTheyNameAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  os::sim::AdvanceTime(100);
  TakeEvents();
  systest::SimDock dock = PlugDock(2, 2, 'E', 0);
  BroadcastArrivals(dock);
  // The interface arrivals enumerated every list there and then: the next tick announces.
  os::sim::AdvanceTime(100);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+usb 1-2", "+usb 1-2-3", "+disk 2", "+disk 3", "+drive E"}));

  // A volume arrival adds the drives of its mask before any refresh.
  AddVolume('G', *dock.bays[1]);
  AddVolume('H', *dock.bays[1]);
  os::sim::BroadcastDeviceChange(os::kDbtDeviceArrival, os::sim::VolumeRecord((1u << 6) | (1u << 7), 0));
  ASSERT_NE(glue->Drives()->FindByLetter('G'), nullptr);
  ASSERT_NE(glue->Drives()->FindByLetter('H'), nullptr);
  os::sim::AdvanceTime(100);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+drive G", "+drive H"}));
  EXPECT_EQ(glue->Drives()->FindByLetter('G')->GetDisk(), ProgramDisk(3));
}

TEST_F(SystemTest, ARemovalRequestClosesTheNamedDevicesHandles) {
  systest::SimDock dock = PlugDock(2, 2, 'E', 'F');
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  os::sim::AdvanceTime(100);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    int closed;  // the bay whose handle goes, -1: both stay open
  };
  const Case cases[] = {
      {"disk interface of bay B", os::sim::InterfaceRecord(os::kGuidDevInterfaceDisk, dock.bays[1]->params.interfacePath), 1},
      {"disk node of bay A", os::sim::DevNodeRecord(dock.bays[0]->node), 0},
      {"another disk's interface", os::sim::InterfaceRecord(os::kGuidDevInterfaceDisk, devtest::InterfacePathFor(9)), -1},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> sector(512);
    for (int bay = 0; bay < 2; ++bay) ASSERT_TRUE(ProgramDisk(2 + bay)->ReadSectors(0, 0, sector.data(), 1)) << c.what;
    ASSERT_EQ(os::sim::OpenDeviceHandles(), 2u) << c.what;
    // Windows asks before it takes the disk away: the program must let go of it.
    EXPECT_TRUE(os::sim::BroadcastDeviceChange(os::kDbtDeviceQueryRemove, c.record)) << c.what;
    for (int bay = 0; bay < 2; ++bay) {
      const os::sim::SimDisk& disk = *dock.bays[bay];
      EXPECT_EQ(disk.opens == disk.closes, bay == c.closed) << c.what << " bay " << bay;
    }
    for (int bay = 0; bay < 2; ++bay) ProgramDisk(2 + bay)->CloseDevice();
  }
  // Nothing was removed by the requests.
  EXPECT_NE(ProgramDisk(2), nullptr);
  EXPECT_NE(ProgramDisk(3), nullptr);
}

TEST_F(SystemTest, UnpluggingTheDockAnnouncesEveryRemovalAndDropsTheDevices) {
  systest::SimDock dock = PlugDock(2, 2, 'E', 'F');
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  os::sim::AdvanceTime(100);
  TakeEvents();
  UnplugDock(dock);
  os::sim::AdvanceTime(1100);
  std::vector<std::string> gone = TakeEvents();
  EXPECT_EQ(gone, (std::vector<std::string>{"-usb 1-2-3", "-usb 1-2", "-disk 2", "-disk 3", "-drive E", "-drive F"}));
  EXPECT_EQ(Count(glue->Map()->diskList), 0u);
  EXPECT_EQ(Count(glue->Map()->driveList), 0u);
  clUsbHci* hci = static_cast<clUsbHci*>(glue->Map()->usbList->FirstDevice());
  ASSERT_NE(hci, nullptr);
  EXPECT_EQ(hci->GetRootHub()->PortAt(2)->FirstDevice(), nullptr);
  EXPECT_EQ(glue->DockList()->DockCount(), 0);
  // Nothing is announced twice.
  os::sim::AdvanceTime(1100);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SystemTest, SuspendDropsEverythingAndTheRefreshAfterResumeKeepsWhatIsFoundAgain) {
  systest::SimDock first = PlugDock(1, 2, 'E', 0);
  systest::SimDock second = PlugDock(2, 4, 'F', 0);
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  os::sim::AdvanceTime(100);
  TakeEvents();
  ASSERT_EQ(glue->DockList()->DockCount(), 2);

  glue->MarkAllRemoved();
  glue->DockList()->ClearAll();
  os::sim::AdvanceTime(100);
  std::vector<std::string> gone = TakeEvents();
  EXPECT_EQ(gone.size(), 12u);  // controller, root hub, two hubs, two docks, four disks, two drives
  EXPECT_TRUE(std::all_of(gone.begin(), gone.end(), [](const std::string& e) { return e[0] == '-'; }));

  // Asleep, the second dock was pulled out.
  for (os::sim::SimVolume* v : second.volumes)
    if (v) os::sim::VanishSimVolume(*v);
  os::sim::UnplugSimUsb(controller_->rootHub, 2);
  os::sim::BroadcastPower(os::kPbtApmResumeSuspend);
  os::sim::AdvanceTime(1100);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+controller", "+root hub", "+usb 1-1", "+usb 1-1-3", "+disk 2",
                                                    "+disk 3", "+drive E"}));
  EXPECT_EQ(glue->DockList()->DockCount(), 1);
  EXPECT_EQ(ProgramDisk(4), nullptr);
}
}  // namespace

namespace {
TEST_F(SystemTest, TheProgramsListsKeepTheirNotificationsAndLetThemGoWithTheMap) {
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  std::vector<os::Guid> classes;
  for (const os::sim::DeviceNotification& n : os::sim::DeviceNotifications()) {
    EXPECT_EQ(n.window, glue->WindowHandle());
    classes.push_back(os::sim::FilterGuid(n.filter));
  }
  const auto* hid = dynamic_cast<const clWinHidList*>(glue->Map()->hidList);
  ASSERT_NE(hid, nullptr);
  ASSERT_TRUE(hid->hasHidGuid);
  const std::vector<os::Guid> expected = {kGuidDevInterfaceUsbHostController, kGuidDevInterfaceUsbHub,
                                          kGuidDevInterfaceUsbDevice,         hid->hidGuid,
                                          os::kGuidDevInterfaceDisk,          kGuidDevInterfaceCdRom};
  EXPECT_TRUE(classes == expected);
  // Each list holds what was registered for it.
  std::size_t kept = 0;
  for (clDeviceList* l = glue->Tree()->FirstList(); l; l = glue->Tree()->NextList(l)) kept += l->notifications.size();
  EXPECT_EQ(kept, expected.size());
  glue.reset();
  EXPECT_TRUE(os::sim::DeviceNotifications().empty());
  EXPECT_EQ(os::sim::WindowCount(), 0u);
}
}  // namespace
