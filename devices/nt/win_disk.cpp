#include "devices/nt/win_disk.h"

#include "common/system/config_manager.h"
#include "devices/map/node_property.h"

const char* clWinDisk::GetFriendlyName() {
  if (!friendlyNameFetched_) {
    friendlyNameFetched_ = true;
    friendlyName = NodePropertyText(devInst, kCmDrpFriendlyNameProperty);
  }
  if (!friendlyName.empty()) return friendlyName.c_str();
  return GetModel();
}

const char* clWinDisk::GetDriverKey() {
  if (!driverKeyFetched_) {
    driverKeyFetched_ = true;
    driverKey = NodePropertyText(devInst, os::kCmDrpDriver);
  }
  return driverKey.empty() ? nullptr : driverKey.c_str();
}

bool clWinDisk::Attach(clDevice* other) {
  return other && other->kind == DeviceKind::UsbDevice && AttachUsbDevice(other);
}

bool clWinDisk::Detach(clDevice* other) {
  if (!other || other != usbDevice) return false;
  usbDevice = nullptr;
  SetRemoved(true);
  return true;
}

bool clWinDisk::ReleaseFor(clDevice* other) {
  if (!other || other != usbDevice) return false;
  CloseDevice();
  return true;
}

bool clWinDisk::AttachUsbDevice(clDevice* usb) {
  if (!usb || usbDevice || busKind != BusKind::Usb || devInst == 0) return false;
  if (!IsDescendant(usb->devInst, devInst)) return false;
  usbDevice = usb;
  return true;
}
