#pragma once
// The simulated machine's USB tree, as the USB control requests, SetupAPI and the
// configuration manager show it: host controllers (reachable as "\\.\HCDn" and through
// their interface), their root hubs, external hubs and USB devices on hub ports. Every
// controller, hub and device has its device node; a disk hangs under a USB device by
// giving the device's node as its parent. ResetMachine removes the whole tree.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "os/config_manager.h"

namespace os::sim {
struct SimUsbPipe {
  std::uint8_t attributes = 2;  // bmAttributes: 2 = bulk, 3 = interrupt
  std::uint16_t maxPacketSize = 512;
};

struct SimUsbDeviceParams {
  std::uint16_t vendorId = 0x1D6B, productId = 0x0104, bcdUsb = 0x200;
  std::string manufacturer, product, serial;  // empty: the descriptor names no string
  bool lowSpeed = false;
  std::vector<SimUsbPipe> pipes;  // the open pipes the connection information lists
  std::string deviceId;   // empty: "USB\VID_vvvv&PID_pppp\<n>"
  std::string driverKey;  // empty: one of the USB class's keys, unique on the machine
  bool hasInterface = true;  // listed under its interface class (hubs: the hub class)
};

struct SimUsbDevice;

struct SimUsbHub {
  std::string name;  // the root-hub or connection name; opened as "\\.\" + name
  os::DevInst node = 0;
  std::string driverKey;
  bool hasInterface = true;
  std::uint8_t descriptorType = 0x29;  // of the hub descriptor the node information holds
  bool answersNoPorts = false;         // the node information request fails
  std::vector<std::unique_ptr<SimUsbDevice>> ports;  // port n at n - 1; none = nothing plugged in

  SimUsbDevice* At(std::uint32_t port) const;
};

struct SimUsbDevice {
  SimUsbDeviceParams params;
  os::DevInst node = 0;
  std::string driverKey;
  std::string interfacePath;  // "\\?\usb#vid_...#{a5dcbf10-...}"
  std::uint8_t address = 0;
  std::unique_ptr<SimUsbHub> hub;  // set when this is an external hub

  // Faults.
  std::uint32_t failStringRequests = 0;  // the next this many string requests fail
  std::uint32_t inconsistentAnswers = 0;  // the next this many connection answers come mid-change
  std::map<std::uint8_t, std::vector<std::uint8_t>> rawStrings;  // answered as they stand, by index

  // What the program asked.
  std::uint32_t stringRequests = 0;      // descriptor requests that reached the device
  std::uint32_t connectionRequests = 0;  // connection information requests on its port
};

struct SimUsbControllerParams {
  int hcdNumber = 0;         // reachable as "\\.\HCDn"; -1: only through its interface
  bool hasInterface = true;  // listed under the host-controller interface class
  std::string rootHubName;   // empty: a "PCI#VEN_..." name of its own
  std::string driverKey;     // empty: one of the controller class's keys, unique on the machine
  std::uint8_t rootPorts = 4;
};

struct SimUsbController {
  SimUsbControllerParams params;
  os::DevInst node = 0;
  std::string driverKey;
  std::string interfacePath;  // "\\?\pci#ven_...#{3abf6f2d-...}"
  SimUsbHub rootHub;
  bool present = true;
  std::uint32_t opens = 0;  // handles opened on the controller (by either name)
};

SimUsbController& AddSimUsbController(const SimUsbControllerParams& params);
std::size_t SimUsbControllerCount();
SimUsbController& SimUsbControllerAt(std::size_t index);
// The controller leaves the machine: its names no longer open and its nodes leave the tree.
void RemoveSimUsbController(SimUsbController& controller);

// Plugs a device or an external hub into the hub's port (1-based), replacing nothing: the
// port must be empty. The device's node hangs under the hub's node.
SimUsbDevice& PlugSimUsbDevice(SimUsbHub& hub, std::uint32_t port, const SimUsbDeviceParams& params);
SimUsbHub& PlugSimUsbHub(SimUsbHub& hub, std::uint32_t port, std::uint8_t ports,
                         const SimUsbDeviceParams& params = {});
// Pulls what is on the port: its nodes leave the tree and the disks below them vanish.
void UnplugSimUsb(SimUsbHub& hub, std::uint32_t port);

// SetupAPI lists the hubs and devices deepest first (a hub before the hub it hangs on)
// while this is set, as it may after a hub was plugged in late.
void SetSimUsbInterfacesDeepestFirst(bool deepestFirst);

// USB handles (controllers and hubs) still open.
std::size_t OpenUsbHandles();
}  // namespace os::sim
