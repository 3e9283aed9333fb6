// SetupAPI of the simulated machine: the disk interfaces of its present disks. Other
// interface classes have no devices here.
#include "os/setupapi.h"

#include <cstring>
#include <map>
#include <vector>

#include "os/device_io.h"
#include "os/sim/sim_detail.h"
#include "os/sim/sim_disk_detail.h"

namespace os {
namespace {
// A device information set: the disks present when it was made, in order.
std::map<Handle, std::vector<std::size_t>>& Sets() {
  static std::map<Handle, std::vector<std::size_t>> sets;
  return sets;
}

bool Fail(std::uint32_t error) {
  SetLastError(error);
  return false;
}

// A set made before the machine was reset names disks that are gone: it counts as closed.
std::vector<std::size_t>* FindSet(Handle set) {
  auto it = Sets().find(set);
  if (it == Sets().end()) return nullptr;
  for (std::size_t member : it->second)
    if (member >= sim::SimDiskCount()) return nullptr;
  return &it->second;
}
}  // namespace

Handle SetupDiGetClassDevsA(const Guid* classGuid, const char* enumerator, std::uint32_t flags) {
  sim::TheMachine();
  if (sim::detail::SetupApiFails() || !classGuid) {
    SetLastError(kErrorInvalidParameter);
    return kInvalidHandle;
  }
  std::vector<std::size_t> members;
  if (*classGuid == kGuidDevInterfaceDisk && (flags & kDigcfDeviceInterface)) {
    for (std::size_t i = 0; i < sim::SimDiskCount(); ++i)
      if (sim::SimDiskAt(i).present || !(flags & kDigcfPresent)) members.push_back(i);
  }
  const Handle set = sim::detail::NewHandle();
  Sets()[set] = members;
  return set;
}

bool SetupDiEnumDeviceInfo(Handle set, std::uint32_t index, DevInfoData& data) {
  std::vector<std::size_t>* members = FindSet(set);
  if (!members) return Fail(kErrorInvalidHandle);
  if (data.cbSize != kDevInfoDataSize) return Fail(kErrorInvalidUserBuffer);
  if (index >= members->size()) return Fail(kErrorNoMoreItems);
  data.classGuid = Guid{0x4D36E967, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
  data.devInst = sim::SimDiskAt((*members)[index]).node;
  data.reserved = index + 1;
  return true;
}

bool SetupDiEnumDeviceInterfaces(Handle set, const DevInfoData* info, const Guid& interfaceClass, std::uint32_t index,
                                 DeviceInterfaceData& data) {
  std::vector<std::size_t>* members = FindSet(set);
  if (!members) return Fail(kErrorInvalidHandle);
  if (data.cbSize != kDeviceInterfaceDataSize) return Fail(kErrorInvalidUserBuffer);
  // Each disk has exactly one interface of the disk class.
  std::size_t at = index;
  if (info) {
    if (info->reserved == 0 || info->reserved > members->size() || index != 0) return Fail(kErrorNoMoreItems);
    at = info->reserved - 1;
  }
  if (!(interfaceClass == kGuidDevInterfaceDisk) || at >= members->size()) return Fail(kErrorNoMoreItems);
  data.interfaceClassGuid = interfaceClass;
  data.flags = 1;  // SPINT_ACTIVE
  data.reserved = at + 1;
  return true;
}

bool SetupDiGetDeviceInterfaceDetailA(Handle set, const DeviceInterfaceData& data, void* detail,
                                      std::uint32_t detailBytes, std::uint32_t* requiredBytes) {
  std::vector<std::size_t>* members = FindSet(set);
  if (!members) return Fail(kErrorInvalidHandle);
  if (data.reserved == 0 || data.reserved > members->size()) return Fail(kErrorInvalidParameter);
  const std::string& path = sim::SimDiskAt((*members)[data.reserved - 1]).params.interfacePath;
  const auto needed = static_cast<std::uint32_t>(kInterfaceDetailPathOffset + path.size() + 1);
  if (requiredBytes) *requiredBytes = needed;
  if (!detail) return Fail(detailBytes ? kErrorInvalidUserBuffer : kErrorInsufficientBuffer);
  std::uint32_t cbSize = 0;
  if (detailBytes >= 4) std::memcpy(&cbSize, detail, 4);
  if (detailBytes < kInterfaceDetailCbSize || cbSize != kInterfaceDetailCbSize) return Fail(kErrorInvalidUserBuffer);
  if (detailBytes < needed) return Fail(kErrorInsufficientBuffer);
  std::memcpy(static_cast<std::uint8_t*>(detail) + kInterfaceDetailPathOffset, path.c_str(), path.size() + 1);
  return true;
}

bool SetupDiDestroyDeviceInfoList(Handle set) { return Sets().erase(set) ? true : Fail(kErrorInvalidHandle); }
}  // namespace os
