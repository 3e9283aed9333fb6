#pragma once
// WM_DEVICECHANGE as the device map sees it: what the event asks for (the action) and
// which device the broadcast record names (the kind and its value). The record comes
// from outside the program and is read only within the bytes there are.
#include <cstdint>
#include <span>
#include <string>

#include "os/window.h"

enum class DeviceChangeAction : std::uint8_t {
  None = 0,
  Arrival = 1,
  RemovalComplete = 2,
  RemovalRequested = 3,
};

enum class DeviceChangeKind : std::uint8_t {
  None = 0,
  Volume = 1,       // value: unit mask
  VolumeMedia = 2,  // value: unit mask
  Interface = 3,    // name: the interface path
  DevNode = 4,      // value: device node
};

struct DeviceChange {
  DeviceChangeKind kind = DeviceChangeKind::None;
  std::uint32_t value = 0;
  std::string name;
  // The map acts only on a kind with a value (a mask, a node, a name).
  bool Actionable() const;
};

// DBT_DEVICEARRIVAL, the two removal requests and DBT_DEVICEREMOVECOMPLETE; None for
// every other event.
DeviceChangeAction ActionOfDeviceEvent(os::WParam event);
// None for a record shorter than its header, one whose size field is below the header
// or beyond the bytes there are, a type's fields beyond the size, an interface name
// without its terminator, and every type the map does not follow.
DeviceChange ClassifyDeviceBroadcast(std::span<const std::uint8_t> record);
