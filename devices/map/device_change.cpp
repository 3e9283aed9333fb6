#include "devices/map/device_change.h"

#include <algorithm>

#include "base/byte_order.h"
#include "os/device_broadcast.h"

bool DeviceChange::Actionable() const {
  switch (kind) {
    case DeviceChangeKind::Interface: return !name.empty();
    case DeviceChangeKind::None: return false;
    default: return value != 0;
  }
}

DeviceChangeAction ActionOfDeviceEvent(os::WParam event) {
  switch (event) {
    case os::kDbtDeviceArrival: return DeviceChangeAction::Arrival;
    case os::kDbtDeviceQueryRemove:
    case os::kDbtDeviceRemovePending: return DeviceChangeAction::RemovalRequested;
    case os::kDbtDeviceRemoveComplete: return DeviceChangeAction::RemovalComplete;
    default: return DeviceChangeAction::None;
  }
}

DeviceChange ClassifyDeviceBroadcast(std::span<const std::uint8_t> record) {
  DeviceChange change;
  if (record.size() < os::dbt::kHeaderBytes) return change;
  const std::uint32_t size = le32(record, os::dbt::kSize);
  if (size < os::dbt::kHeaderBytes || size > record.size()) return change;
  record = record.first(size);
  switch (le32(record, os::dbt::kDeviceType)) {
    case os::dbt::kDevTypDevNode:
      if (size < os::dbt::kDevNodeBytes) break;
      change.kind = DeviceChangeKind::DevNode;
      change.value = le32(record, os::dbt::kDevNode);
      break;
    case os::dbt::kDevTypVolume:
      if (size < os::dbt::kVolumeBytes) break;
      change.kind = (le16(record, os::dbt::kVolumeFlags) & os::dbt::kDbtfMedia) ? DeviceChangeKind::VolumeMedia
                                                                               : DeviceChangeKind::Volume;
      change.value = le32(record, os::dbt::kUnitMask);
      break;
    case os::dbt::kDevTypDeviceInterface: {
      if (size <= os::dbt::kName) break;
      const auto name = record.subspan(os::dbt::kName);
      const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
      if (end == name.end()) break;
      change.kind = DeviceChangeKind::Interface;
      change.name.assign(name.begin(), end);
      break;
    }
    default:
      break;
  }
  return change;
}
