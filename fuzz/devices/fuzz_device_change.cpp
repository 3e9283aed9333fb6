// A WM_DEVICECHANGE record of arbitrary bytes, offered to the classification and, under
// every event, to a running device map: nothing may be read outside the record, and an
// interface name that comes back lies inside it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "devices/map/device_change.h"
#include "devices/map/win_map.h"
#include "os/sim/sim_machine.h"
#include "os/sim/sim_windows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x10000) return 0;
  // An exact-size copy, so that any read past the end is caught.
  const std::vector<std::uint8_t> record(data, data + size);
  const DeviceChange change = ClassifyDeviceBroadcast(record);
  if (change.name.size() > size) __builtin_trap();
  if (change.kind == DeviceChangeKind::None && change.Actionable()) __builtin_trap();

  static const bool ready = [] {
    os::sim::ResetMachine();
    return true;
  }();
  (void)ready;
  static std::unique_ptr<TclWinMap> map;
  if (!map) {
    map = std::make_unique<TclWinMap>();
    if (!map->StartMap()) __builtin_trap();
  }
  for (os::WParam event : {os::kDbtDeviceArrival, os::kDbtDeviceQueryRemove, os::kDbtDeviceRemovePending,
                           os::kDbtDeviceRemoveComplete, os::kDbtDevNodesChanged})
    os::sim::BroadcastDeviceChange(event, record);
  return 0;
}
