#pragma once
// Who the clone dock's USB device is, told from its ids and manufacturer, and whether a
// disk hangs on such a device, told from the device tree alone before the disk is opened.
#include <cstdint>

#include "os/config_manager.h"

inline constexpr std::uint16_t kDockVendorId = 0x152D;
inline constexpr char kDockManufacturer[] = "Morvane Electronics";

// The vendor and product ids of the dock's USB device (the product id is the chip's code).
bool IsDockUsbIds(std::uint16_t vendorId, std::uint16_t productId);
// The nearest USB ancestor of the node ("USB\VID_xxxx&PID_xxxx\...") has the dock's ids.
// Only a candidate: the manufacturer and the bridge chip still have to answer.
bool HangsOnDockUsbNode(os::DevInst node);
