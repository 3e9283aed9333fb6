#include "os/handle.h"

#include <windows.h>

#include "os/device_side.h"

namespace os {
std::uint32_t LastError() { return ::GetLastError(); }
void SetLastError(std::uint32_t error) { ::SetLastError(error); }
bool CloseHandle(Handle handle) {
  if (device_side::CloseDevice(handle)) return true;
  return ::CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}
}  // namespace os
