#pragma once
// A human-interface device, known by its vendor and product id and bound to the USB
// device it belongs to.
#include <cstdint>

#include "devices/model/device.h"
#include "os/handle.h"

class clHid : public clDevice {
public:
  clHid() { kind = DeviceKind::Hid; }

  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  clDevice* usbDevice = nullptr;  // the clUsbDevice it hangs on; not owned
};

class clWinHid : public clHid {
public:
  clWinHid() = default;
  ~clWinHid() override;

  // CM_DRP_DEVICEDESC of the device node, fetched once.
  const char* GetFriendlyName() override;
  // CM_DRP_DRIVER of the device node, fetched once.
  const char* GetDriverKey() override;
  void CloseDevice() override;
  // Vendor and product id from the attributes, report lengths from the capabilities.
  void Probe() override;
  // Removed unless the path still opens (or is refused for access).
  void CheckPresent() override;
  // A USB device whose node is an ancestor of the HID's binds an unbound HID.
  bool Attach(clDevice* other) override;
  bool Detach(clDevice* other) override;
  bool ReleaseFor(clDevice* other) override;

  // The cached handle, opened for overlapped reading and writing; invalid without path.
  os::Handle OpenHandle();

  std::uint16_t inputReportLength = 0;
  std::uint16_t outputReportLength = 0;

private:
  os::Handle handle_ = os::kInvalidHandle;
  bool friendlyNameFetched_ = false;
  bool driverKeyFetched_ = false;
};
