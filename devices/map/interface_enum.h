#pragma once
// The SetupAPI walk over the present devices of one interface class, shared by the lists
// of disks, volumes, optical drives, HID devices and the USB tree.
#include <functional>
#include <optional>
#include <string>

#include "os/config_manager.h"
#include "os/setupapi.h"

struct InterfaceWalkOptions {
  // Devices for which this answers true are passed over before their path is asked for.
  std::function<bool(os::DevInst node)> skipNode;
  // Whether a path must pass the open test to be handed on.
  bool openTest = true;
};

// Every present device of the class in SetupAPI's order: its device node and its
// interface path as the program stores it (NormaliseInterfacePath), none when the path
// cannot be had, is empty or does not pass the open test (when options ask for it).
// visit answers false to stop.
// false when the device set could not be made.
bool ForEachInterface(const os::Guid& interfaceClass,
                      const std::function<bool(os::DevInst node, const std::optional<std::string>& path)>& visit,
                      const InterfaceWalkOptions& options = {});
