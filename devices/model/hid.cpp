#include "devices/model/hid.h"

#include <string>

#include "base/byte_order.h"
#include "common/system/config_manager.h"
#include "base/path_format.h"
#include "devices/map/node_property.h"
#include "devices/nt/nt_disk.h"
#include "os/file.h"
#include "os/hid.h"

namespace {
constexpr std::uint32_t kFileFlagOverlapped = 0x40000000;
// HIDD_ATTRIBUTES and HIDP_CAPS fields.
constexpr std::size_t kAttributesSize = 0;
constexpr std::size_t kAttributesVendorId = 4;
constexpr std::size_t kAttributesProductId = 6;
constexpr std::size_t kCapsInputReportLength = 4;
constexpr std::size_t kCapsOutputReportLength = 6;
}  // namespace

clWinHid::~clWinHid() { clWinHid::CloseDevice(); }

const char* clWinHid::GetFriendlyName() {
  if (!friendlyNameFetched_) {
    friendlyNameFetched_ = true;
    friendlyName = NodePropertyText(devInst, os::kCmDrpDeviceDesc);
  }
  return friendlyName.empty() ? nullptr : friendlyName.c_str();
}

const char* clWinHid::GetDriverKey() {
  if (!driverKeyFetched_) {
    driverKeyFetched_ = true;
    driverKey = NodePropertyText(devInst, os::kCmDrpDriver);
  }
  return driverKey.empty() ? nullptr : driverKey.c_str();
}

os::Handle clWinHid::OpenHandle() {
  if (handle_ != os::kInvalidHandle) return handle_;
  std::string name;
  if (devicePath.empty() || !FormatBounded(name, kDeviceNameBytes, "\\\\.\\%s", devicePath.c_str()))
    return os::kInvalidHandle;
  handle_ = os::CreateFileA(name.c_str(), os::kGenericRead | os::kGenericWrite,
                            os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, kFileFlagOverlapped);
  return handle_;
}

void clWinHid::CloseDevice() {
  if (handle_ == os::kInvalidHandle) return;
  os::CloseHandle(handle_);
  handle_ = os::kInvalidHandle;
}

void clWinHid::Probe() {
  const os::Handle h = OpenHandle();
  if (h == os::kInvalidHandle) return;
  std::uint8_t attributes[os::kHiddAttributesBytes] = {};
  put32(attributes, kAttributesSize, os::kHiddAttributesBytes);
  if (os::HidD_GetAttributes(h, attributes)) {
    vendorId = le16(attributes, kAttributesVendorId);
    productId = le16(attributes, kAttributesProductId);
  }
  std::uintptr_t preparsed = 0;
  if (os::HidD_GetPreparsedData(h, preparsed)) {
    std::uint8_t caps[os::kHidpCapsBytes] = {};
    if (os::HidP_GetCaps(preparsed, caps) == os::kHidpStatusSuccess) {
      inputReportLength = le16(caps, kCapsInputReportLength);
      outputReportLength = le16(caps, kCapsOutputReportLength);
    }
    os::HidD_FreePreparsedData(preparsed);
  }
  CloseDevice();
}

void clWinHid::CheckPresent() {
  if (devicePath.empty() || !PassesOpenTest(devicePath.c_str())) SetRemoved(true);
}

bool clWinHid::Attach(clDevice* other) {
  if (!other || other->kind != DeviceKind::UsbDevice || usbDevice || devInst == 0) return false;
  if (!IsDescendant(other->devInst, devInst)) return false;
  usbDevice = other;
  announced = false;
  return true;
}

bool clWinHid::Detach(clDevice* other) {
  if (!other || other != usbDevice) return false;
  usbDevice = nullptr;
  SetRemoved(true);
  return true;
}

bool clWinHid::ReleaseFor(clDevice* other) {
  if (!other || other != usbDevice) return false;
  CloseDevice();
  return true;
}
