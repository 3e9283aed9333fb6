#pragma once
// A USB host controller with its root hub, and where a port sits in the tree.
#include <cstdint>
#include <string>

#include "devices/model/device_list.h"
#include "devices/usb/usb_device.h"

class clUsbHci : public clDevice {
public:
  clUsbHci() { kind = DeviceKind::UsbHostController; }

  // The root hub hung under the controller (owned); none until found.
  clUsbHub* GetRootHub() const;
  // Hangs the hub under the controller as its root hub, present; false when there is one.
  bool SetRootHub(clUsbHub* hub);
  // The controller, else the first hub or device below it that answers.
  clDevice* FindByPath(const char* path) override;
  clDevice* FindByDevInst(os::DevInst node) override;
  // A controller that goes takes its whole tree with it.
  void SetRemoved(bool isRemoved) override;
};

class clUsbHciList : public clDeviceList {
public:
  clUsbHciList() { kind = DeviceKind::UsbHostController; }
  const char16_t* GetName() const override { return u"USB Hci List"; }
};

// The controller a hub belongs to, through the ports above it; none when it hangs nowhere.
clUsbHci* UsbController(const clUsbHub* hub);
// "1-2-3": the controller's device number, then each port number down to this one;
// empty when the chain does not reach a controller.
std::string UsbLocation(const clUsbPort* port);
