#pragma once
// The program's USB tree over the simulated machine's: controllers, hubs and devices are
// set up in the machine, and the host-controller list finds them the way it does on Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/usb/usb_hci.h"
#include "devices/usb/win_usb_device.h"
#include "devices/usb/win_usb_hci.h"
#include "devices/usb/win_usb_hci_list.h"
#include "devices/usb/win_usb_hub.h"
#include "os/sim/devices/sim_usb.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace usbtree {
// A device with these ids and strings (empty: none).
inline os::sim::SimUsbDeviceParams Device(std::uint16_t vendor, std::uint16_t product, const std::string& maker = {},
                                          const std::string& name = {}, const std::string& serial = {}) {
  os::sim::SimUsbDeviceParams p;
  p.vendorId = vendor;
  p.productId = product;
  p.manufacturer = maker;
  p.product = name;
  p.serial = serial;
  return p;
}

class UsbTreeTest : public devtest::SimDiskTest {
protected:
  void SetUp() override {
    devtest::SimDiskTest::SetUp();
    list_.retryWait = &wait_;
  }
  void TearDown() override {
    list_.Clear();
    devtest::SimDiskTest::TearDown();
  }

  clWinUsbHci* Controller(std::size_t index) const {
    std::size_t i = 0;
    for (clDevice* d = list_.FirstDevice(); d; d = list_.NextDevice(d), ++i)
      if (i == index) return dynamic_cast<clWinUsbHci*>(d);
    return nullptr;
  }

  // The present device or hub the program has on the port, following port numbers down
  // from the controller's root hub; none when the chain breaks.
  clDevice* At(std::size_t controller, const std::vector<std::uint32_t>& ports) const {
    clWinUsbHci* c = Controller(controller);
    clUsbHub* hub = c ? c->GetRootHub() : nullptr;
    clDevice* found = hub;
    for (std::uint32_t number : ports) {
      hub = dynamic_cast<clUsbHub*>(found);
      clUsbPort* port = hub ? hub->PortAt(number) : nullptr;
      found = port ? port->PresentChild() : nullptr;
    }
    return found;
  }

  clUsbDevice* DeviceAt(std::size_t controller, const std::vector<std::uint32_t>& ports) const {
    return AsUsbDevice(At(controller, ports));
  }

  // Every present hub and device below the controllers, counted.
  static std::size_t CountBelow(clUsbHub* hub) {
    std::size_t n = 0;
    for (clTavkObject* o = hub->FirstChild(); o; o = o->next) {
      auto* port = dynamic_cast<clUsbPort*>(o);
      if (!port) continue;
      for (clDevice* d = port->FirstDevice(); d; d = port->NextDevice(d)) {
        if (d->removed) continue;
        ++n;
        if (auto* below = dynamic_cast<clUsbHub*>(d)) n += CountBelow(below);
      }
    }
    return n;
  }

  std::size_t PresentCount() const {
    std::size_t n = 0;
    for (clDevice* d = list_.FirstDevice(); d; d = list_.NextDevice(d)) {
      if (d->removed) continue;
      ++n;
      if (clUsbHub* hub = static_cast<clUsbHci*>(d)->GetRootHub(); hub && !hub->removed) n += 1 + CountBelow(hub);
    }
    return n;
  }

  devtest::RecordingWait wait_;
  clWinUsbHciList list_;
};
}  // namespace usbtree
