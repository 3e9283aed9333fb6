#pragma once
// The maker's raw-device proxy driver: a handle on it, bound to a device by name, reaches
// that device for a process that may not open it itself.
#include <cstdint>
#include <vector>

#include "os/handle.h"

inline constexpr char kProxyDriverName[] = "ZARARORA";
inline constexpr char kProxyDriverPath[] = "\\\\.\\ZARARORA";
// Device type 0x22, function 0x810, buffered, any access.
inline constexpr std::uint32_t kProxyOpenDeviceCode = 0x222040;

// The binding request: "\DosDevices\" and the device path in upper case, UTF-16LE with
// its terminator. Empty for none or an empty path.
std::vector<std::uint8_t> BuildProxyOpenRequest(const char* devicePath);
// A handle on the proxy bound to the device path, or invalid (nothing is left open) when
// the driver is missing or refuses.
os::Handle OpenThroughProxy(const char* devicePath);
// The driver answers on its device; a query, closed again at once.
bool ProxyDriverPresent();
// Neither way to the disks is open: the process may not open them itself and the proxy
// driver is not there. Only starting again with administrator rights helps.
bool DisksNeedElevation();
