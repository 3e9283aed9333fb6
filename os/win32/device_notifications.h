#pragma once
// The device notifications the program registered, kept beside the system's own list so
// that device changes of a device side other than the system's reach the same windows.
#include <cstdint>
#include <span>

#include "os/handle.h"

namespace os::win32 {
void RememberDeviceNotification(Handle notification, Handle window, std::span<const std::uint8_t> filter,
                                std::uint32_t flags);
void ForgetDeviceNotification(Handle notification);
}  // namespace os::win32
