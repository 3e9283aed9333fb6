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

// Every present device of the class in SetupAPI's order, once: its device node and the
// first of its own interfaces whose path can be had, is not empty and passes the open
// test (when options ask for it), as the program stores it (NormaliseInterfacePath); none
// when no interface of the device gives such a path. A device of the set without an
// interface of the class is passed over, so that it is seen afresh once it has one.
// visit answers false to stop.
// false when the device set could not be made.
bool ForEachInterface(const os::Guid& interfaceClass,
                      const std::function<bool(os::DevInst node, const std::optional<std::string>& path)>& visit,
                      const InterfaceWalkOptions& options = {});
