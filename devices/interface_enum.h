#pragma once
// The SetupAPI walk over the present devices of one interface class, shared by the lists
// of volumes, optical drives and HID devices.
#include <functional>
#include <optional>
#include <string>

#include "os/config_manager.h"
#include "os/setupapi.h"

// Every present device of the class in SetupAPI's order: its device node and its
// interface path as the program stores it (NormaliseInterfacePath), none when the path
// cannot be had, is empty or does not pass the open test. visit answers false to stop.
// false when the device set could not be made.
bool ForEachInterface(const os::Guid& interfaceClass,
                      const std::function<bool(os::DevInst node, const std::optional<std::string>& path)>& visit);
