#include "os/device_side.h"

namespace os::device_side {
// The real system opens its devices through the same CreateFile as its files.
bool OpenDevice(const char*, std::uint32_t, std::uint32_t, std::uint32_t, Handle&) { return false; }
bool CloseDevice(Handle) { return false; }
}  // namespace os::device_side
