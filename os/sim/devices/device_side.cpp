/*
 * Forwards device open and close calls unchanged to the simulation's own functions and returns
 * their answers as they are.
 */
#include "os/device_side.h"

#include "os/sim/sim_detail.h"

namespace os::device_side {
bool OpenDevice(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t flags, Handle& handle) {
  return sim::detail::OpenDevicePath(path, access, share, flags, handle);
}

bool CloseDevice(Handle handle) { return sim::detail::CloseDeviceHandle(handle); }
}  // namespace os::device_side
