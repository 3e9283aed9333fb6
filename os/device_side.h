#pragma once
// Where the system's side of the seam (files, windows, shell) meets its device side (disks,
// volumes, USB tree, configuration manager). The two may come from different back ends:
// the simulated machine's devices behind the real system's windows. The file calls hand a
// path or handle to the device side first; the device side hands device changes to the
// windows of whichever system side is linked.
#include <cstdint>
#include <span>

#include "os/handle.h"
#include "os/window.h"

namespace os::device_side {
// true when the device side owns the path ("\\.\PhysicalDrive2", a volume, the proxy
// driver): handle is then its handle, or kInvalidHandle with LastError when the open
// failed. false for every other path, which the system side opens itself.
bool OpenDevice(const char* path, std::uint32_t access, std::uint32_t share, std::uint32_t flags, Handle& handle);
// true when the handle was the device side's (it is closed now).
bool CloseDevice(Handle handle);
}  // namespace os::device_side

namespace os {
// Implemented by the system side: WM_DEVICECHANGE with the event and the record (a
// DEV_BROADCAST_* as os/device_broadcast.h lays it out) to the windows that receive it,
// as the system sends it: an interface record to the windows registered for its class
// (or for every class), any other record to every top-level window of the program.
void AnnounceDeviceChange(WParam event, std::span<const std::uint8_t> record);
// Implemented by the system side: FlushFileBuffers of a handle it opened itself (a file),
// to which the device side's FlushFileBuffers hands every handle that is not its own.
bool FlushSystemFile(Handle file);
}  // namespace os
