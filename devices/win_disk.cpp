#include "devices/win_disk.h"

#include <algorithm>

#include "common/config_manager.h"

namespace {
constexpr std::uint32_t kCmDrpFriendlyName = 0x0D;
constexpr std::uint32_t kRegSz = 1;

// A REG_SZ property as text, up to its terminator or the end of what arrived.
std::string PropertyText(os::DevInst node, std::uint32_t property) {
  if (node == 0) return {};
  std::uint32_t size = 0;
  BlockPtr<std::uint8_t> bytes = GetDeviceProperty(node, property, kRegSz, &size);
  if (!bytes) return {};
  const char* text = reinterpret_cast<const char*>(bytes.get());
  return std::string(text, std::find(text, text + size, '\0'));
}
}  // namespace

const char* clWinDisk::GetFriendlyName() {
  if (!friendlyNameFetched_) {
    friendlyNameFetched_ = true;
    friendlyName = PropertyText(devInst, kCmDrpFriendlyName);
  }
  if (!friendlyName.empty()) return friendlyName.c_str();
  return GetModel();
}

const char* clWinDisk::GetDriverKey() {
  if (!driverKeyFetched_) {
    driverKeyFetched_ = true;
    driverKey = PropertyText(devInst, os::kCmDrpDriver);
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
