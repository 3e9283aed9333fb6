#pragma once
// Clone docks on the simulated machine: a USB tree of hubs, ports and USB devices, each
// dock a USB device with a bridge chip in front of its bay disks, and the program's
// physical disks bound to those USB devices.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "devices/model/disk_list.h"
#include "devices/nt/nt_disk.h"
#include "devices/usb/usb_device.h"
#include "devices/usb/usb_layout.h"
#include "os/config_manager.h"
#include "os/sim/devices/sim_bridge.h"
#include "os/sim/sim_devices.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace docktest {
constexpr std::uint16_t kDockVendor = 0x152D;
constexpr char kDockMaker[] = "Morvane Electronics";

// String descriptor bytes as a device sends them.
inline std::vector<std::uint8_t> StringDescriptor(const std::string& text) {
  std::vector<std::uint8_t> d{static_cast<std::uint8_t>(2 + 2 * text.size()), usbdesc::kStringDescriptorType};
  for (char c : text) {
    d.push_back(static_cast<std::uint8_t>(c));
    d.push_back(0);
  }
  return d;
}

// A USB device that answers its string requests from what the test gave it.
class clTestUsbDevice : public clUsbDevice {
public:
  std::map<std::uint8_t, std::vector<std::uint8_t>> strings;
  int stringRequests = 0;

protected:
  bool RequestStringDescriptor(std::uint8_t index, std::vector<std::uint8_t>& answer) override {
    ++stringRequests;
    const auto it = strings.find(index);
    if (it == strings.end()) return false;
    answer = it->second;
    return true;
  }
};

// The connection information of a connected device with this descriptor.
inline std::vector<std::uint8_t> ConnectionInfo(std::uint32_t port, std::uint16_t vendor, std::uint16_t product,
                                                std::uint8_t address) {
  std::vector<std::uint8_t> info(usbconn::kBlockBytes, 0);
  put32(info, usbconn::kConnectionIndex, port);
  info[usbconn::kDeviceDescriptor] = 18;
  info[usbconn::kDeviceDescriptor + 1] = 1;
  put16(info, usbconn::kDeviceDescriptor + usbdesc::kBcdUsb, 0x200);
  put16(info, usbconn::kDeviceDescriptor + usbdesc::kIdVendor, vendor);
  put16(info, usbconn::kDeviceDescriptor + usbdesc::kIdProduct, product);
  info[usbconn::kDeviceDescriptor + usbdesc::kIManufacturer] = 1;
  info[usbconn::kDeviceDescriptor + usbdesc::kIProduct] = 2;
  put16(info, usbconn::kDeviceAddress, address);
  put32(info, usbconn::kConnectionStatus, usbconn::kDeviceConnected);
  return info;
}

struct Dock {
  clTestUsbDevice* usb = nullptr;
  os::sim::SimDisk* bay[2] = {};
  std::shared_ptr<os::sim::SimBridge> bridge;
};

class DockTest : public devtest::SimDiskTest {
protected:
  void SetUp() override {
    devtest::SimDiskTest::SetUp();
    rootHub_.root = true;
    rootHub_.SetRemoved(false);
    rootHub_.AddPorts(4);
    externalHub_ = new clUsbHub;
    rootHub_.PortAt(1)->AppendChild(externalHub_);
    externalHub_->owner = rootHub_.PortAt(1);
    externalHub_->SetRemoved(false);
    externalHub_->AddPorts(4);
    otherHub_ = new clUsbHub;
    rootHub_.PortAt(2)->AppendChild(otherHub_);
    otherHub_->owner = rootHub_.PortAt(2);
    otherHub_->SetRemoved(false);
    otherHub_->AddPorts(4);
    disks_.retryWait = &wait_;
  }

  // A USB device on the port with the ids and the manufacturer string, and its device node.
  clTestUsbDevice* PlugUsbDevice(clUsbPort* port, std::uint16_t vendor, std::uint16_t product,
                                 const std::string& maker = kDockMaker) {
    auto* usb = new clTestUsbDevice;
    port->connectionInfo = ConnectionInfo(port->portNumber, vendor, product, ++addresses_);
    port->AppendChild(usb);
    usb->owner = port;
    usb->SetRemoved(false);
    usb->connectionKey = port->ConnectionKey();
    usb->strings[1] = StringDescriptor(maker);
    usb->strings[2] = StringDescriptor("Clone Dock");
    usb->devInst = os::sim::AddDevNode(os::sim::RootDevNode(), "USB\\VID_152D&PID_2352\\" + std::to_string(addresses_));
    return usb;
  }

  // A disk in a bay: a USB disk hanging under the USB device's node.
  os::sim::SimDisk& AddBayDisk(clUsbDevice* usb, int number, std::uint64_t sectors = 4096,
                               std::uint32_t sectorSize = 512) {
    os::sim::SimDiskParams params = Params(number);
    params.parent = usb ? usb->devInst : 0;
    return AddDisk(params, sectors, sectorSize);
  }

  // The program's disk of that number, enumerated and bound to its USB device.
  clNtDisk* ProgramDisk(int number, clUsbDevice* usb) {
    disks_.Enumerate();
    for (clDevice* d = disks_.FirstDevice(); d; d = disks_.NextDevice(d)) {
      auto* disk = static_cast<clNtDisk*>(d);
      if (disk->DiskNumber() != number) continue;
      if (usb && !disk->GetUsbDevice()) {
        EXPECT_TRUE(disk->AttachUsbDevice(usb));
      }
      return disk;
    }
    ADD_FAILURE() << "no disk " << number;
    return nullptr;
  }

  // The dock USB device on a port with its bridge and disks in its bays.
  Dock MakeDock(clUsbPort* port, const os::sim::SimBridgeParams& params, int firstNumber, bool twoDisks = true,
                std::uint16_t product = 0x2352) {
    Dock dock;
    dock.usb = PlugUsbDevice(port, kDockVendor, product);
    dock.bay[0] = &AddBayDisk(dock.usb, firstNumber);
    if (twoDisks) dock.bay[1] = &AddBayDisk(dock.usb, firstNumber + 1);
    dock.bridge = os::sim::AttachSimBridge(params, *dock.bay[0], dock.bay[1]);
    return dock;
  }

  void TearDown() override {
    disks_.Clear();
    devtest::SimDiskTest::TearDown();
  }

  clUsbHub rootHub_;
  clUsbHub* externalHub_ = nullptr;  // owned by the root hub's port 1
  clUsbHub* otherHub_ = nullptr;     // on the root hub's port 2
  devtest::RecordingWait wait_;
  clNtDiskList disks_;
  std::uint8_t addresses_ = 0;
};
}  // namespace docktest
