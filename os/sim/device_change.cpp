#include "os/device_side.h"
#include "os/sim/sim_windows.h"

namespace os {
void AnnounceDeviceChange(WParam event, std::span<const std::uint8_t> record) {
  sim::BroadcastDeviceChange(event, record);
}
}  // namespace os
