#include "tests/devices/system/system_fixture.h"

#include "devices/model/drive.h"

namespace systest {
std::string Describe(clDevice* device) {
  switch (device->kind) {
    case DeviceKind::Disk: return "disk " + std::to_string(static_cast<clDisk*>(device)->DiskNumber());
    case DeviceKind::Drive: return std::string("drive ") + static_cast<clDrive*>(device)->letter;
    case DeviceKind::UsbHostController: return "controller";
    default: break;
  }
  if (auto* hub = dynamic_cast<clUsbHub*>(device)) return hub->root ? "root hub" : "usb " + UsbLocation(hub->GetPort());
  if (clUsbDevice* usb = AsUsbDevice(device)) return "usb " + UsbLocation(usb->GetPort());
  return "kind " + std::to_string(static_cast<int>(device->kind));
}
}  // namespace systest
