#pragma once
// The host controllers of Windows with the USB tree below them: found by their names
// "HCDn" and by their interfaces, their root hubs by the controllers, external hubs and
// devices by their interfaces and by walking the hub ports.
#include <cstdint>
#include <string>

#include "devices/usb/usb_hci.h"

class clRetryWait;
class clWinUsbHci;
class clWinUsbHub;

class clWinUsbHciList : public clUsbHciList {
public:
  clWinUsbHciList() = default;

  clTavkObject* CreateChild() override;
  // Controllers by name and by interface, root hubs, hubs by interface in rounds, devices
  // by interface, then the port walk.
  void Enumerate() override;
  // CheckAll, controllers by name and by interface, root hubs for controllers without
  // one, the root hubs' port refresh, then hubs and devices by interface and the port walk.
  void Refresh() override;
  // Every controller, hub and device of the tree is offered to the other list's devices.
  void Relate(clDeviceList* other) override;

  // The controllers reachable as "\\.\HCDn" are looked for with n below this.
  static constexpr std::uint32_t kControllerNames = 32;
  clRetryWait* retryWait = nullptr;  // handed to every controller made; not owned

private:
  void ControllersByName();
  void ControllersByInterface();
  void RootHubs();
  // One round; answers the number of hubs that could not be placed.
  std::uint32_t HubsByInterface();
  void DevicesByInterface();
  void WalkPorts();
  // Hubs round by round until a round places none more, then the devices and the ports.
  void HubsAndDevices();
  void WalkHub(clWinUsbHub* hub, int depth);
  // The port of parent whose connection driver key is key; none when no port has it.
  clUsbPort* PortWithDriverKey(clWinUsbHub* parent, const std::string& key);
  // Hangs made on the port as its one present device, with the node, driver key and the
  // port's connection key; whatever else is on the port is marked removed first.
  void Place(clWinUsbHub* parent, clUsbPort* port, clDevice* made, os::DevInst node, const std::string& key);
  clWinUsbHci* AddController(const std::string& driverKey, const char* path);
};
