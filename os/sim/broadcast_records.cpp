// The broadcast records of WM_DEVICECHANGE as the system builds them, shared by the window
// side that delivers them and the device side that announces its changes.
#include <algorithm>

#include "base/byte_order.h"
#include "os/device_broadcast.h"
#include "os/sim/sim_windows.h"

namespace os::sim {
namespace {
void PutGuid(std::span<std::uint8_t> b, std::size_t at, const os::Guid& g) {
  put32(b, at, g.data1);
  put16(b, at + 4, g.data2);
  put16(b, at + 6, g.data3);
  std::copy(std::begin(g.data4), std::end(g.data4), b.begin() + at + 8);
}

std::vector<std::uint8_t> Record(std::size_t bytes, std::uint32_t type) {
  std::vector<std::uint8_t> r(bytes, 0);
  put32(r, os::dbt::kSize, static_cast<std::uint32_t>(bytes));
  put32(r, os::dbt::kDeviceType, type);
  return r;
}
}  // namespace

std::vector<std::uint8_t> DevNodeRecord(os::DevInst node) {
  std::vector<std::uint8_t> r = Record(os::dbt::kDevNodeBytes, os::dbt::kDevTypDevNode);
  put32(r, os::dbt::kDevNode, node);
  return r;
}

std::vector<std::uint8_t> VolumeRecord(std::uint32_t unitMask, std::uint16_t flags) {
  std::vector<std::uint8_t> r = Record(os::dbt::kVolumeBytes, os::dbt::kDevTypVolume);
  put32(r, os::dbt::kUnitMask, unitMask);
  put16(r, os::dbt::kVolumeFlags, flags);
  return r;
}

std::vector<std::uint8_t> InterfaceRecord(const os::Guid& classGuid, const std::string& name) {
  std::vector<std::uint8_t> r = Record(os::dbt::kName + name.size() + 1, os::dbt::kDevTypDeviceInterface);
  PutGuid(r, os::dbt::kClassGuid, classGuid);
  std::copy(name.begin(), name.end(), r.begin() + os::dbt::kName);
  return r;
}

std::vector<std::uint8_t> HandleRecord(std::uint32_t handle) {
  std::vector<std::uint8_t> r = Record(os::dbt::kHandleBytes, os::dbt::kDevTypHandle);
  put32(r, os::dbt::kHandle, handle);
  put32(r, os::dbt::kNameOffset, 0xFFFFFFFF);
  return r;
}

std::vector<std::uint8_t> InterfaceFilter(const os::Guid& classGuid) {
  std::vector<std::uint8_t> r = Record(os::dbt::kInterfaceFilterBytes, os::dbt::kDevTypDeviceInterface);
  PutGuid(r, os::dbt::kClassGuid, classGuid);
  return r;
}

os::Guid FilterGuid(std::span<const std::uint8_t> record) {
  os::Guid g;
  if (record.size() < os::dbt::kClassGuid + 16) return g;
  g.data1 = le32(record, os::dbt::kClassGuid);
  g.data2 = le16(record, os::dbt::kClassGuid + 4);
  g.data3 = le16(record, os::dbt::kClassGuid + 6);
  std::copy_n(record.begin() + os::dbt::kClassGuid + 8, 8, g.data4);
  return g;
}
}  // namespace os::sim
