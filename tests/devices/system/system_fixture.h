#pragma once
// The whole device layer on the simulated machine, as the main controller holds it: the
// device map with the program's own lists, the dock list fed by the map's events, and
// the controller's 100 ms refresh timer. The machine has a USB controller; a test plugs
// clone docks (an external hub with the dock's USB device, its bridge chip and two
// image-backed bays, volumes on them) in and out and sends the system's broadcasts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/map/device_notification.h"
#include "devices/model/disk.h"
#include "devices/dock/kestovar_device_map.h"
#include "devices/usb/usb_device.h"
#include "devices/usb/usb_hci.h"
#include "os/sim/devices/sim_bridge.h"
#include "os/sim/devices/sim_usb.h"
#include "os/sim/devices/sim_volumes.h"
#include "os/sim/sim_windows.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace systest {
// What the controller's host saw.
class clRecordingHost : public clDockListHost {
public:
  void SelectPage() override { ++pageSelections; }
  void CancelConfirmationFor(std::int32_t number) override { cancelled.push_back(number); }
  int pageSelections = 0;
  std::vector<std::int32_t> cancelled;
};

// "usb 1-2" for hubs and USB devices on a port, "disk 2", "drive E", "controller",
// "root hub", the kind's number otherwise.
std::string Describe(clDevice* device);

struct SimDock {
  os::sim::SimUsbHub* hub = nullptr;  // the external hub the dock hangs on
  std::uint32_t rootPort = 0;         // of the hub
  os::sim::SimUsbDevice* usb = nullptr;
  os::sim::SimDisk* bays[2] = {};
  os::sim::SimVolume* volumes[2] = {};
  std::shared_ptr<os::sim::SimBridge> bridge;
};

class SystemTest : public devtest::SimDiskTest {
protected:
  void SetUp() override {
    devtest::SimDiskTest::SetUp();
    controller_ = &os::sim::AddSimUsbController({});
  }
  void TearDown() override {
    glue.reset();
    devtest::SimDiskTest::TearDown();
  }

  // The map started and its events set as the controller sets them: every event is
  // logged, then handed to the dock list; the refresh timer runs.
  void StartDevices() {
    auto lists = std::make_unique<clDeviceMapLists>();
    lists->retryWait = &wait_;
    glue = std::make_unique<clKestovarDeviceMap>(&host, std::move(lists));
    ASSERT_TRUE(glue->Start());
    clKestovarDeviceList* docks = glue->DockList();
    glue->SetDeviceEvents(
        [this, docks](clDevice* d) {
          events.push_back("+" + Describe(d));
          docks->OnDiskArrival(d);
          if (afterEvent) afterEvent(d);
        },
        [this, docks](clDevice* d) {
          events.push_back("-" + Describe(d));
          docks->OnDiskRemoval(d);
          if (afterEvent) afterEvent(d);
        });
    clWindowTimer* timer = glue->RefreshTimer();
    timer->SetHandler([this, timer] {
      timer->SetEnabled(false);
      glue->Process();
      timer->SetEnabled(true);
    });
    timer->SetEnabled(true);
  }

  // A fixed volume with the letter over the whole of the disk but its first MiB.
  os::sim::SimVolume& AddVolume(char letter, os::sim::SimDisk& disk) {
    const auto number = static_cast<std::uint32_t>(disk.params.deviceNumber);
    const std::uint64_t start = 1024 * 1024;
    const std::uint64_t length = disk.image->GetSectorCount() * disk.SectorSize() - start;
    os::sim::SimVolumeParams p;
    p.letter = letter;
    p.driveType = os::kDriveFixed;
    const std::string device = std::string("\\Device\\HarddiskVolume") + letter;
    p.dosTarget = device;
    p.deviceName = device;
    p.deviceNumber = disk.params.deviceNumber;
    p.extents = {{number, start, length}};
    p.partitionInfo = os::sim::SimExtent{number, start, length};
    p.totalBytes = length;
    p.parent = disk.node;
    return os::sim::AddSimVolume(p);
  }

  // A dock on the root hub's port: an external hub, the dock's USB device on its port 3,
  // the bridge chip and bays numbered first and first + 1 (of sectors each), with volumes
  // lettered as given (0: none). Nothing is broadcast.
  // Given images are the bays' disks instead of blank ones.
  SimDock PlugDock(std::uint32_t rootPort, int first, char letterA, char letterB, std::uint64_t sectors = 8192,
                   const os::sim::SimBridgeParams& bridge = {}, std::unique_ptr<clImageDisk> imageA = nullptr,
                   std::unique_ptr<clImageDisk> imageB = nullptr) {
    std::unique_ptr<clImageDisk> images[2] = {std::move(imageA), std::move(imageB)};
    SimDock dock;
    dock.rootPort = rootPort;
    dock.hub = &os::sim::PlugSimUsbHub(controller_->rootHub, rootPort, 4);
    os::sim::SimUsbDeviceParams params;
    params.vendorId = 0x152D;
    params.productId = 0x2352;
    params.manufacturer = "Morvane Electronics";
    params.product = "Clone Dock";
    dock.usb = &os::sim::PlugSimUsbDevice(*dock.hub, 3, params);
    const char letters[2] = {letterA, letterB};
    for (int i = 0; i < 2; ++i) {
      os::sim::SimDiskParams disk = Params(first + i);
      disk.parent = dock.usb->node;
      dock.bays[i] = images[i] ? &os::sim::AddSimDisk(disk, std::move(images[i])) : &AddDisk(disk, sectors);
    }
    dock.bridge = os::sim::AttachSimBridge(bridge, *dock.bays[0], dock.bays[1]);
    for (int i = 0; i < 2; ++i)
      if (letters[i] != 0) dock.volumes[i] = &AddVolume(letters[i], *dock.bays[i]);
    return dock;
  }

  // Bay B's FAT volume F: from startSector to the bay's end (as make_mounted_bay.sh makes it),
  // mounted on the bay's disk 3; nothing is broadcast.
  static os::sim::SimVolume& MountBayBVolume(SimDock& dock, std::uint64_t startSector, std::uint64_t baySectors,
                                             const std::string& interfacePath = {}) {
    os::sim::SimVolumeParams p;
    p.letter = 'F';
    p.driveType = os::kDriveFixed;
    p.dosTarget = p.deviceName = "\\Device\\HarddiskVolume7";
    p.interfacePath = interfacePath;
    p.deviceNumber = 3;
    const std::uint64_t start = startSector * 512, length = baySectors * 512 - start;
    p.extents = {{3, start, length}};
    p.partitionInfo = os::sim::SimExtent{3, start, length};
    p.totalBytes = length;
    p.fileSystem = "FAT";
    p.label = "BAYB";
    p.parent = dock.bays[1]->node;
    dock.volumes[1] = &os::sim::AddSimVolume(p);
    return *dock.volumes[1];
  }

  // The system announces the dock's hub, USB device and disks as it finds them.
  static void BroadcastArrivals(const SimDock& dock) {
    os::sim::BroadcastDeviceChange(os::kDbtDeviceArrival,
                                   os::sim::InterfaceRecord(kGuidDevInterfaceUsbDevice, dock.usb->interfacePath));
    for (os::sim::SimDisk* bay : dock.bays)
      os::sim::BroadcastDeviceChange(os::kDbtDeviceArrival,
                                     os::sim::InterfaceRecord(os::kGuidDevInterfaceDisk, bay->params.interfacePath));
  }

  // The dock is pulled out: its volumes, disks and USB nodes leave the machine, and the
  // system says so.
  void UnplugDock(SimDock& dock) {
    for (os::sim::SimVolume* v : dock.volumes)
      if (v) os::sim::VanishSimVolume(*v);
    const std::string usbPath = dock.usb->interfacePath;
    const std::string hubPath = "\\\\?\\" + dock.hub->name;
    std::vector<std::string> diskPaths;
    for (os::sim::SimDisk* bay : dock.bays) diskPaths.push_back(bay->params.interfacePath);
    os::sim::UnplugSimUsb(controller_->rootHub, dock.rootPort);
    for (const std::string& path : diskPaths)
      os::sim::BroadcastDeviceChange(os::kDbtDeviceRemoveComplete,
                                     os::sim::InterfaceRecord(os::kGuidDevInterfaceDisk, path));
    os::sim::BroadcastDeviceChange(os::kDbtDeviceRemoveComplete,
                                   os::sim::InterfaceRecord(kGuidDevInterfaceUsbDevice, usbPath));
    os::sim::BroadcastDeviceChange(os::kDbtDeviceRemoveComplete,
                                   os::sim::InterfaceRecord(kGuidDevInterfaceUsbHub, hubPath));
    dock = {};
  }

  // The program's disk of the number, present; none when there is none.
  clDisk* ProgramDisk(int number) const {
    clDeviceList* disks = glue->Map()->diskList;
    for (clDevice* d = disks->FirstDevice(); d; d = disks->NextDevice(d))
      if (!d->removed && static_cast<clDisk*>(d)->DiskNumber() == number) return static_cast<clDisk*>(d);
    return nullptr;
  }
  static std::size_t Count(clDeviceList* list) {
    std::size_t n = 0;
    for (clDevice* d = list->FirstDevice(); d; d = list->NextDevice(d)) ++n;
    return n;
  }
  std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

  devtest::RecordingWait wait_;
  os::sim::SimUsbController* controller_ = nullptr;
  clRecordingHost host;
  std::unique_ptr<clKestovarDeviceMap> glue;
  std::vector<std::string> events;
  std::function<void(clDevice*)> afterEvent;  // after the dock list had the event
};
}  // namespace systest
