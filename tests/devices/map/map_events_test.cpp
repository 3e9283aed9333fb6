// The device map's announcements and device-change actions: each present device once, in
// tree order; volume broadcasts at once; removal requests closing the named device;
// unplugging and suspend announcing every removal before the device is dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/map/device_notification.h"
#include "devices/nt/nt_disk.h"
#include "os/device_broadcast.h"
#include "os/sim/devices/sim_disks.h"
#include "tests/devices/map/map_fixture.h"

namespace {
using maptest::ListChoice;
using maptest::clScriptedList;
using maptest::MapTest;

// Tests of what a pass of ProcessChanges announces and of what a broadcast does before such a
// pass. Devices set up before StartMap are found by the start; those set up after it need a
// broadcast and mostly a refresh to be seen.
class MapEvents : public MapTest {
protected:
  std::string DiskName(const os::sim::SimDisk& disk) { return disk.DevicePath(); }
  // Counts along the disk list from 0 and gives null when the list is shorter. The cast is
  // unchecked, so it relies on the disk list holding clNtDisk objects. In these tests the disk
  // added first has index 0.
  clNtDisk* DiskAt(int index) {
    clDevice* d = map->diskList->FirstDevice();
    for (int i = 0; d && i < index; ++i) d = map->diskList->NextDevice(d);
    return static_cast<clNtDisk*>(d);
  }
  // One device for each scripted level; disks come separately from AddDisk. The USB name must
  // repeat the controller's path and a port number, or the test list does not find it: "USB HCI0
  // 1" sits on port 1 of HCI0's root hub.
  void PlugDock() {
    hardware.Plug("HCI0");
    hardware.Plug("USB HCI0 1");
    hardware.Plug("HID0");
    hardware.Plug("VOL E:");
    hardware.Plug("CDROM0");
  }
};

TEST_F(MapEvents, AnnouncesEachPresentDeviceOnceInTreeOrder) {
  PlugDock();
  os::sim::SimDisk& a = AddDisk(1);
  os::sim::SimDisk& b = AddDisk(2);
  StartMap();
  // Nothing is lost while the application has not set its handlers.
  map->ProcessChanges();
  // The pass above had nobody to tell, so the lists must keep their mark; a cleared mark would
  // make the next pass skip devices still waiting.
  for (clDeviceList* l = map->Tree()->FirstList(); l; l = map->Tree()->NextList(l))
    EXPECT_TRUE(l->changed) << static_cast<int>(l->kind);
  std::vector<std::uint32_t> ports;
  map->OnPortChanged = [&](clUsbPort* port) { ports.push_back(port->portNumber); };
  SetEvents();
  map->ProcessChanges();
  // A parent comes before what hangs on it: controller, root hub, then the device on its port. The
  // other lists follow in tree order. The root hub shows its friendly name, as it has no path.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+HCI0", "+ROOT HCI0", "+USB HCI0 1", "+HID0", "+" + DiskName(a),
                                                    "+" + DiskName(b), "+VOL E:", "+CDROM0"}));
  // Both root hub ports report, the empty port 2 as well as port 1 with the device.
  EXPECT_EQ(ports, (std::vector<std::uint32_t>{1, 2}));
  for (clDeviceList* l = map->Tree()->FirstList(); l; l = map->Tree()->NextList(l)) EXPECT_FALSE(l->changed);

  // Again, and with every list marked changed: nobody is announced twice.
  map->ProcessChanges();
  // The list's mark only sends the pass into the list. What prevents a second event is the
  // announced flag on each device, so marking all lists by hand must yield nothing.
  for (clDeviceList* l = map->Tree()->FirstList(); l; l = map->Tree()->NextList(l)) l->changed = true;
  map->ProcessChanges();
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_EQ(ports.size(), 2u);
}

TEST_F(MapEvents, ADeviceWaitsWhileItsAnnouncementCannotBeMade) {
  hardware.Plug("HID0");
  hardware.Plug("HID1");
  StartMap();
  clScriptedList* hid = Scripted(DeviceKind::Hid);
  // A handler that clears the flag gets the device again at the next pass, and only it.
  int refusals = 1;
  map->OnDeviceAdded = [&](clDevice* d) {
    events.push_back("+" + maptest::NameOf(d));
    // The count drops only for HID0, as the path is tested first. Its first call sees 1 and
    // refuses, the second sees 0 and accepts. The refusal holds only if the map sets announced
    // before it calls the handler; set afterwards, it would overwrite the false written here.
    if (d->devicePath == "HID0" && refusals-- > 0) d->announced = false;
  };
  map->ProcessChanges();
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+HID0", "+HID1"}));
  // One waiting device is enough to keep the whole list marked, so that the next pass comes back
  // for it.
  EXPECT_TRUE(hid->changed);
  map->ProcessChanges();
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+HID0"}));
  EXPECT_FALSE(hid->changed);

  // Without a removal handler a removed device stays in its list until there is one.
  hardware.Unplug("HID1");
  // The refresh only marks HID1 as removed. The object itself is dropped by ProcessChanges, and
  // only once its removal could be announced.
  map->Tree()->RefreshAll();
  map->ProcessChanges();
  EXPECT_EQ(Count(hid), 2u);
  EXPECT_TRUE(hid->changed);
  SetEvents();
  map->ProcessChanges();
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"-HID1"}));
  EXPECT_EQ(Count(hid), 1u);
}

// The application must not be told of the removal of a device it never heard of. Both refreshes
// run before the first pass, so HID1 arrives and goes unannounced, yet it must still be taken out
// of the list.
TEST_F(MapEvents, ADeviceGoneBeforeItWasAnnouncedLeavesWithoutAnEvent) {
  StartMap();
  SetEvents();
  clScriptedList* hid = Scripted(DeviceKind::Hid);
  hardware.Plug("HID0");
  hardware.Plug("HID1");
  map->Tree()->RefreshAll();
  EXPECT_EQ(Count(hid), 2u);
  hardware.Unplug("HID1");
  map->Tree()->RefreshAll();
  map->ProcessChanges();
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"+HID0"});
  EXPECT_EQ(Count(hid), 1u);
  EXPECT_FALSE(hid->changed);
}

TEST_F(MapEvents, PluggingTheDockInFindsItsInterfacesAtOnceAndTheRestAtTheRefresh) {
  StartMap();
  SetEvents();
  map->ProcessChanges();
  EXPECT_TRUE(TakeEvents().empty());

  // Added after the start, so the map knows nothing of the disk until the broadcast. HID0 is
  // plugged too but not named in the record, which shows that the arrival looks through the other
  // lists as well.
  os::sim::SimDisk& disk = AddDisk(1);
  hardware.Plug("HID0");
  os::sim::BroadcastDeviceChange(os::kDbtDeviceArrival,
                                 os::sim::InterfaceRecord(os::kGuidDevInterfaceDisk, disk.params.interfacePath));
  // The arrival enumerates every list there and then.
  EXPECT_EQ(Count(map->diskList), 1u);
  EXPECT_EQ(Count(map->hidList), 1u);
  // A volume arrival adds the drives of its mask before any refresh.
  os::sim::BroadcastDeviceChange(os::kDbtDeviceArrival, os::sim::VolumeRecord(1u << 4, 0));
  // Bit 4 of the mask is 16 and stands for the fifth letter, E. The test drive list plugs that
  // letter in itself, so no Plug is needed here.
  EXPECT_EQ(Drives()->calls, std::vector<std::string>{"add 16"});
  ASSERT_EQ(Count(map->driveList), 1u);
  EXPECT_STREQ(map->driveList->FirstDevice()->GetDevicePath(), "VOL E:");
  map->ProcessChanges();
  // Events follow the order of the lists, not of the arrivals: HID0 comes before the disk although
  // the broadcast named the disk.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+HID0", "+" + DiskName(disk), "+VOL E:"}));

  // The refresh a second later finds nothing new.
  os::sim::AdvanceTime(1100);
  // The clock has passed the tenth tick, so the refresh has enumerated again. Devices already
  // listed are recognised by their path and not added twice.
  map->ProcessChanges();
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_EQ(Count(map->diskList), 1u);
}

TEST_F(MapEvents, VolumeBroadcastsGoToTheDriveListAtOnce) {
  struct Case {
    os::WParam event;
    std::uint16_t flags;
    std::uint32_t mask;
    std::vector<std::string> calls;
  };
  // The media flag chooses between drive and media calls for an arrival and a completed removal.
  // For a removal request it makes no difference: pending with the flag and mask 0x8 still gives
  // "close 8". A mask of several drives goes out in one call, 0x30 as 48. A failed query and an
  // empty mask call nothing.
  const Case cases[] = {
      {os::kDbtDeviceArrival, 0, 0x10, {"add 16"}},
      {os::kDbtDeviceArrival, os::dbt::kDbtfMedia, 0x10, {"media arrived 16"}},
      {os::kDbtDeviceRemoveComplete, 0, 0x30, {"removed 48"}},
      {os::kDbtDeviceRemoveComplete, os::dbt::kDbtfMedia, 0x20, {"media removed 32"}},
      {os::kDbtDeviceQueryRemove, 0, 0x10, {"close 16"}},
      {os::kDbtDeviceRemovePending, os::dbt::kDbtfMedia, 0x8, {"close 8"}},
      {os::kDbtDeviceQueryRemoveFailed, 0, 0x10, {}},
      {os::kDbtDeviceArrival, 0, 0, {}},  // no drive named
  };
  for (const Case& c : cases) {
    // Resets the machine but not the fixture's hardware: the E: that the first case adds stays
    // plugged, and later starts find it. This does not disturb the comparison, since finding a
    // drive by Enumerate records no call.
    os::sim::ResetMachine();
    StartMap();
    os::sim::BroadcastDeviceChange(c.event, os::sim::VolumeRecord(c.mask, c.flags));
    EXPECT_EQ(Drives()->calls, c.calls) << std::hex << c.event << " " << c.flags;
    map.reset();
  }
}

TEST_F(MapEvents, ARemovalRequestClosesTheHandlesOfTheNamedDevice) {
  struct Case {
    const char* what;
    os::WParam event;
    int record;  // 0: interface path as the system gives it, 1: with "\\.\", 2: device node
  };
  const Case cases[] = {
      {"query remove by interface", os::kDbtDeviceQueryRemove, 0},
      {"remove pending by interface", os::kDbtDeviceRemovePending, 0},
      {"query remove by \\\\.\\ name", os::kDbtDeviceQueryRemove, 1},
      {"query remove by device node", os::kDbtDeviceQueryRemove, 2},
  };
  for (const Case& c : cases) {
    os::sim::ResetMachine();
    os::sim::SimDisk& named = AddDisk(1);
    os::sim::SimDisk& other = AddDisk(2);
    StartMap();
    SetEvents();
    map->ProcessChanges();
    std::uint8_t sector[512];
    // The read leaves a handle open on each disk, which gives the request something to close.
    // Without these reads the close counts below would prove nothing.
    ASSERT_TRUE(DiskAt(0)->ReadSectors(0, 0, sector, 1)) << c.what;  // transfers keep their handle
    ASSERT_TRUE(DiskAt(1)->ReadSectors(0, 0, sector, 1)) << c.what;
    ASSERT_EQ(os::sim::OpenDeviceHandles(), 2u) << c.what;
    std::vector<std::uint8_t> record;
    if (c.record == 2) {
      record = os::sim::DevNodeRecord(named.node);
    } else {
      std::string name = named.params.interfacePath;
      // Position 2 is the question mark after the two leading backslashes; replacing it turns the
      // interface path into its "\\.\" form. The map has to recognise the device under either
      // prefix.
      if (c.record == 1) name[2] = '.';
      record = os::sim::InterfaceRecord(os::kGuidDevInterfaceDisk, name);
    }
    // The counts are compared as differences because closes made before the broadcast are in them
    // too.
    const std::uint32_t closesBefore = named.closes, otherBefore = other.closes;
    // True means that nobody refused the request, so the map closes its handle and lets the
    // removal go ahead.
    EXPECT_TRUE(os::sim::BroadcastDeviceChange(c.event, record)) << c.what;
    EXPECT_EQ(named.closes, closesBefore + 1) << c.what;
    EXPECT_EQ(other.closes, otherBefore) << c.what;
    EXPECT_EQ(os::sim::OpenDeviceHandles(), 1u) << c.what;
    // Closed, not removed: the request may still be refused elsewhere.
    EXPECT_FALSE(DiskAt(0)->removed) << c.what;
    map->ProcessChanges();
    EXPECT_TRUE(TakeEvents().size() == 2u) << c.what;  // the two arrivals only
    map.reset();
  }
}

TEST_F(MapEvents, UnpluggingAnnouncesEveryRemovalBeforeTheDeviceIsDropped) {
  PlugDock();
  os::sim::SimDisk& a = AddDisk(1);
  os::sim::SimDisk& b = AddDisk(2);
  StartMap();
  SetEvents();
  map->ProcessChanges();
  TakeEvents();
  std::vector<bool> listed;
  // Replaces the logging handler to note also whether the device can still be reached from its
  // owner during the event. A handler may still look at the device and its place in the tree, so
  // the drop has to come after the call.
  map->OnDeviceRemoved = [&](clDevice* d) {
    events.push_back("-" + maptest::NameOf(d));
    bool found = false;
    if (auto* owner = dynamic_cast<clDeviceList*>(d->owner))
      for (clDevice* x = owner->FirstDevice(); x; x = owner->NextDevice(x)) found = found || x == d;
    // A root hub hangs directly on its controller and is in no list, so it is looked up through
    // GetRootHub instead.
    if (auto* controller = dynamic_cast<clUsbHci*>(d->owner)) found = controller->GetRootHub() == d;
    listed.push_back(found);
  };

  // The devices vanish silently; the map learns of it only from the broadcasts below.
  os::sim::VanishSimDisk(a);
  os::sim::VanishSimDisk(b);
  for (const char* name : {"HCI0", "USB HCI0 1", "HID0", "VOL E:", "CDROM0"}) hardware.Unplug(name);
  // The removal of a named interface marks its device at once; the refresh finds the rest.
  os::sim::BroadcastDeviceChange(os::kDbtDeviceRemoveComplete,
                                 os::sim::InterfaceRecord(os::kGuidDevInterfaceDisk, a.params.interfacePath));
  EXPECT_TRUE(DiskAt(0)->removed);
  EXPECT_FALSE(DiskAt(1)->removed);
  // Sent while the clock still stands at the start, so the tenth 100 ms tick falls exactly at
  // 1000. That refresh finds the second disk and the unplugged names gone.
  os::sim::BroadcastDeviceChange(os::kDbtDevNodesChanged);
  os::sim::AdvanceTime(1000);
  EXPECT_TRUE(DiskAt(1)->removed);
  map->ProcessChanges();
  // Within the USB branch the order is the reverse of the arrival, children before parents, so no
  // handler sees a device whose parent has gone. Between the lists it stays tree order.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"-USB HCI0 1", "-ROOT HCI0", "-HCI0", "-HID0", "-" + DiskName(a),
                                                    "-" + DiskName(b), "-VOL E:", "-CDROM0"}));
  EXPECT_EQ(listed, std::vector<bool>(8, true));
  for (clDeviceList* l = map->Tree()->FirstList(); l; l = map->Tree()->NextList(l)) EXPECT_EQ(Count(l), 0u);
  map->ProcessChanges();
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(MapEvents, AUsbDeviceLeavingItsPortIsAnnouncedAndThePortReadAgain) {
  PlugDock();
  StartMap();
  SetEvents();
  int portEvents = 0;
  map->OnPortChanged = [&](clUsbPort*) { ++portEvents; };
  map->ProcessChanges();
  TakeEvents();
  auto* hci = static_cast<clUsbHci*>(map->usbList->FirstDevice());
  clUsbPort* port = hci->GetRootHub()->PortAt(1);
  ASSERT_NE(port->PresentChild(), nullptr);
  portEvents = 0;
  // Marked by hand while the hardware still has the name. The clock does not move in this test, so
  // no refresh runs that could find the device again.
  port->PresentChild()->SetRemoved(true);
  // Sends the next pass into the USB tree, where the port and its device are looked at.
  map->usbList->changed = true;
  EXPECT_TRUE(port->portChanged);  // the device going marks its port
  map->ProcessChanges();
  EXPECT_EQ(portEvents, 1);
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"-USB HCI0 1"});
  EXPECT_EQ(port->FirstDevice(), nullptr);
  // Emptied, the port reads its connection again at the next walk, and then rests.
  EXPECT_TRUE(port->portChanged);
  // The first of the three passes reports the emptied port and clears its mark; the other two find
  // it at rest. With the event from the removal that makes 2.
  for (int pass = 0; pass < 3; ++pass) {
    map->usbList->changed = true;
    map->ProcessChanges();
  }
  EXPECT_EQ(portEvents, 2);
  EXPECT_FALSE(port->portChanged);
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(MapEvents, AHubIsWalkedAndLeavesAfterEverythingOnIt) {
  PlugDock();
  StartMap();
  SetEvents();
  map->ProcessChanges();
  TakeEvents();
  auto* hci = static_cast<clUsbHci*>(map->usbList->FirstDevice());
  clUsbPort* port = hci->GetRootHub()->PortAt(2);
  // Built by hand, as the test list makes only root hubs with plain devices on them. Each object
  // is appended to its port, gets that port as owner and is then set present. Port 2 is used
  // because the dock's device is on port 1.
  auto* hub = new clUsbHub();
  hub->SetFriendlyName("HUB");
  hub->AddPorts(3);
  port->AppendChild(hub);
  hub->owner = port;
  hub->SetRemoved(false);
  auto* inner = new clUsbHub();
  inner->SetFriendlyName("INNER HUB");
  inner->AddPorts(1);
  // The last of the three ports, so the walk has to get past the two empty ones before it.
  clUsbPort* hubPort = hub->PortAt(3);
  hubPort->AppendChild(inner);
  inner->owner = hubPort;
  inner->SetRemoved(false);
  auto* device = new clUsbDevice();
  device->SetDevicePath("DISK READER");
  inner->PortAt(1)->AppendChild(device);
  device->owner = inner->PortAt(1);
  device->SetRemoved(false);
  map->usbList->changed = true;
  map->ProcessChanges();
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+HUB", "+INNER HUB", "+DISK READER"}));

  // Only the outer hub is marked. The inner hub and the reader are never marked by the test, yet
  // they must be announced as removed, deepest first, before the hub goes.
  hub->SetRemoved(true);
  map->usbList->changed = true;
  map->ProcessChanges();
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"-DISK READER", "-INNER HUB", "-HUB"}));
  EXPECT_EQ(port->FirstDevice(), nullptr);
  EXPECT_NE(hci->GetRootHub()->PortAt(1)->PresentChild(), nullptr);  // the dock stays
}

TEST_F(MapEvents, SuspendDropsEverythingAndTheRefreshKeepsOnlyWhatIsFoundAgain) {
  hardware.Plug("HID0");
  hardware.Plug("CDROM0");
  os::sim::SimDisk& kept = AddDisk(1);
  os::sim::SimDisk& gone = AddDisk(2);
  StartMap();
  SetEvents();
  map->ProcessChanges();
  TakeEvents();

  // Nothing was unplugged: the devices are marked although the hardware still has them, as on a
  // suspend, after which nobody knows what will still be there.
  map->MarkAllRemoved();
  map->ProcessChanges();
  EXPECT_EQ(TakeEvents(),
            (std::vector<std::string>{"-HID0", "-" + DiskName(kept), "-" + DiskName(gone), "-CDROM0"}));
  for (clDeviceList* l = map->Tree()->FirstList(); l; l = map->Tree()->NextList(l)) EXPECT_EQ(Count(l), 0u);

  // While asleep the second disk and the optical drive went.
  os::sim::VanishSimDisk(gone);
  hardware.Unplug("CDROM0");
  // The resume asks for a refresh just as a device change does, and it comes at the tenth tick,
  // 1000 ms on.
  os::sim::BroadcastPower(os::kPbtApmResumeSuspend);
  os::sim::AdvanceTime(1000);
  map->ProcessChanges();
  // The old objects were dropped, so what is found again counts as new and gets an arrival. The
  // disk and drive that went while asleep get no second removal.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"+HID0", "+" + DiskName(kept)}));
}

TEST_F(MapEvents, NotificationsAreRegisteredOnTheHiddenWindowAndKeptByTheirLists) {
  StartMap();
  const std::vector<os::sim::DeviceNotification> n = os::sim::DeviceNotifications();
  // In the order of registration, which follows the tree: three USB interfaces, then HID, disk and
  // optical.
  const os::Guid expected[] = {kGuidDevInterfaceUsbHostController, kGuidDevInterfaceUsbHub, kGuidDevInterfaceUsbDevice,
                               kGuidDevInterfaceHid, os::kGuidDevInterfaceDisk, kGuidDevInterfaceCdRom};
  ASSERT_EQ(n.size(), std::size(expected));
  for (std::size_t i = 0; i < n.size(); ++i) {
    EXPECT_EQ(n[i].window, map->Messages()->GetHandle());
    // The record begins with its own size, low byte first, so byte 0 is 32; byte 4 holds the
    // device type.
    ASSERT_EQ(n[i].filter.size(), 32u);
    EXPECT_EQ(n[i].filter[0], 32);
    EXPECT_EQ(n[i].filter[4], os::dbt::kDevTypDeviceInterface);
    EXPECT_TRUE(os::sim::FilterGuid(n[i].filter) == expected[i]) << i;
    EXPECT_EQ(n[i].flags, 0u);
  }
  EXPECT_EQ(map->usbList->notifications.size(), 3u);
  EXPECT_EQ(map->hidList->notifications.size(), 1u);
  EXPECT_EQ(map->diskList->notifications.size(), 1u);
  // The drive list registers nothing, as volume broadcasts reach the window without it. The lists
  // add up to the six above: 3 + 1 + 1 + 0 + 1.
  EXPECT_EQ(map->driveList->notifications.size(), 0u);
  EXPECT_EQ(map->opticalList->notifications.size(), 1u);
  // Dropping the map must give back the registrations, the window and the timer.
  map.reset();
  EXPECT_TRUE(os::sim::DeviceNotifications().empty());
  EXPECT_EQ(os::sim::WindowCount(), 0u);
  EXPECT_EQ(os::sim::TimerCount(), 0u);

  // The 9x family has no disk interfaces to follow.
  os::sim::TheMachine().version.platformId = os::kPlatformWindows;
  RefreshOsDescription();
  StartMap();
  EXPECT_EQ(os::sim::DeviceNotifications().size(), 5u);
  EXPECT_TRUE(map->diskList->notifications.empty());
}

TEST_F(MapEvents, WithoutNotificationsTheMapStillHearsOfDeviceNodeChanges) {
  // Must precede StartMap, which registers. The failure does not stop the map from starting.
  os::sim::FailDeviceNotifications(os::kErrorAccessDenied);
  StartMap();
  EXPECT_TRUE(os::sim::DeviceNotifications().empty());
  SetEvents();
  os::sim::SimDisk& disk = AddDisk(1);
  // Interface broadcasts do not reach a window that is not registered for them.
  os::sim::BroadcastDeviceChange(os::kDbtDeviceArrival,
                                 os::sim::InterfaceRecord(os::kGuidDevInterfaceDisk, disk.params.interfacePath));
  EXPECT_FALSE(map->Messages()->refreshPending);
  EXPECT_EQ(Count(map->diskList), 0u);
  // This message needs no registration, so it is the fallback: the disk is found by the refresh
  // instead of at once.
  os::sim::BroadcastDeviceChange(os::kDbtDevNodesChanged);
  os::sim::AdvanceTime(1000);
  map->ProcessChanges();
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"+" + DiskName(disk)});
}

TEST_F(MapEvents, TheStartFailsWhenALevelHasNoList) {
  const struct {
    const char* what;
    ListChoice choice;
    bool starts;
  } cases[] = {
      {"all lists", {}, true},
      {"no USB list", {false, true, true, true, true}, false},
      {"no HID list", {true, false, true, true, true}, false},
      {"no disk list", {true, true, false, true, true}, false},
      {"no drive list", {true, true, true, false, true}, false},
      {"no optical list", {true, true, true, true, false}, false},
  };
  for (const auto& c : cases) {
    // Built directly and not through the fixture's StartMap, which asserts that the start
    // succeeds.
    auto m = std::make_unique<TclWinDiskDriveOpticalMap>(std::make_unique<maptest::clTestLists>(&hardware, c.choice));
    EXPECT_EQ(m->StartMap(), c.starts) << c.what;
  }
  // The default lists are the program's own: every level of the chain starts on them.
  TclWinMap base;
  EXPECT_TRUE(base.StartMap());
  TclWinDiskDriveOpticalMap program;
  EXPECT_TRUE(program.StartMap());
  EXPECT_NE(dynamic_cast<clDriveMaskActions*>(program.driveList), nullptr);
  // The drive list and its mask actions must be one object seen through two base classes, so the
  // pointer is compared after a cast. Two objects would let a volume broadcast change a list the
  // map does not walk.
  EXPECT_EQ(program.driveActions, dynamic_cast<clDriveMaskActions*>(program.driveList));
}
}  // namespace
