#pragma once
// What the USB tree of the simulated machine shares with its other areas (not for tests).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "os/config_manager.h"
#include "os/setupapi.h"

namespace os::sim::detail {
// true when name (after "\\.\", any case) opens a present controller or hub.
bool OpenUsbName(const std::string& name);
// The control requests of the controller or hub the name reaches.
bool UsbControl(const std::string& name, std::uint32_t code, const std::vector<std::uint8_t>& in, std::uint8_t* out,
                std::uint32_t outBytes, std::uint32_t& returned);
// The device nodes and interface paths of the class's present interfaces, in tree order.
std::vector<std::pair<os::DevInst, std::string>> UsbInterfaces(const os::Guid& interfaceClass);
// Handles open on USB names.
std::size_t UsbHandleCount();
}  // namespace os::sim::detail
