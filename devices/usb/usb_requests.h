#pragma once
// The USB control requests on controller and hub handles, and how those handles are had.
// Every length the driver answers is checked against what arrived.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/usb/usb_name_record.h"
#include "os/config_manager.h"
#include "os/handle.h"

// A controller or hub by name ("HCD0", a root-hub or connection name, an interface path as
// stored), opened read-only as "\\.\" + name. Invalid when that fails.
os::Handle OpenUsbNode(const char* name);

// IOCTL_GET_HCD_DRIVERKEY_NAME and IOCTL_USB_GET_ROOT_HUB_NAME on a controller.
std::optional<std::string> ControllerDriverKey(os::Handle controller);
std::optional<std::string> RootHubName(os::Handle controller);
// IOCTL_USB_GET_NODE_CONNECTION_NAME and _DRIVERKEY_NAME for one port of a hub.
std::optional<std::string> ConnectionName(os::Handle hub, std::uint32_t port);
std::optional<std::string> ConnectionDriverKey(os::Handle hub, std::uint32_t port);
// IOCTL_USB_GET_NODE_INFORMATION: the 71-byte hub descriptor.
std::optional<std::vector<std::uint8_t>> HubDescriptor(os::Handle hub);
// IOCTL_USB_GET_NODE_CONNECTION_INFORMATION: the block as it came, at most 365 bytes;
// false unless the whole 35-byte header came back.
bool ConnectionInformation(os::Handle hub, std::uint32_t port, std::vector<std::uint8_t>& answer);
// One IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION for a string descriptor (language
// 0x0409, 255 bytes asked): the data bytes that came back.
bool StringDescriptorRequest(os::Handle hub, std::uint32_t port, std::uint8_t index, std::vector<std::uint8_t>& data);

// CM_DRP_DRIVER of a device node; empty when it has none.
std::string NodeDriverKey(os::DevInst node);
