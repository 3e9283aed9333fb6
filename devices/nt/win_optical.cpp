#include "devices/nt/win_optical.h"

#include "common/system/config_manager.h"
#include "devices/map/node_property.h"

const char* clWinOptical::GetFriendlyName() {
  if (!friendlyNameFetched_) {
    friendlyNameFetched_ = true;
    friendlyName = NodePropertyText(devInst, kCmDrpFriendlyNameProperty);
  }
  return friendlyName.empty() ? nullptr : friendlyName.c_str();
}

const char* clWinOptical::GetDriverKey() {
  if (!driverKeyFetched_) {
    driverKeyFetched_ = true;
    driverKey = NodePropertyText(devInst, os::kCmDrpDriver);
  }
  return driverKey.empty() ? nullptr : driverKey.c_str();
}

bool clWinOptical::Attach(clDevice* other) {
  if (!other || other->kind != DeviceKind::UsbDevice || usbDevice || devInst == 0) return false;
  if (!IsDescendant(other->devInst, devInst)) return false;
  usbDevice = other;
  busKind = BusKind::Usb;
  announced = false;
  return true;
}

bool clWinOptical::Detach(clDevice* other) {
  if (!other || other != usbDevice) return false;
  usbDevice = nullptr;
  SetRemoved(true);
  return true;
}

bool clWinOptical::ReleaseFor(clDevice* other) {
  if (!other || other != usbDevice) return false;
  CloseDevice();
  return true;
}
