#pragma once
// A disk of Windows: its device node's properties and its binding to a USB device.
#include "devices/model/disk.h"

class clWinDisk : public clDisk {
public:
  clWinDisk() = default;

  // CM_DRP_FRIENDLYNAME of the device node, fetched once; the model when there is none.
  const char* GetFriendlyName() override;
  // CM_DRP_DRIVER of the device node, fetched once.
  const char* GetDriverKey() override;
  // Only a USB device (kind UsbDevice) is offered to AttachUsbDevice.
  bool Attach(clDevice* other) override;
  // The disk's own USB device went away: forget it, and the disk is removed with it.
  bool Detach(clDevice* other) override;
  // The disk's own USB device is released: give the handle back.
  bool ReleaseFor(clDevice* other) override;
  // Fails when already bound, when the bus is not USB or there is no device node;
  // succeeds when the USB device's node is an ancestor of the disk's.
  bool AttachUsbDevice(clDevice* usb) override;

private:
  bool friendlyNameFetched_ = false;
  bool driverKeyFetched_ = false;
};
