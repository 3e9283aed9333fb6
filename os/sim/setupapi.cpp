// SetupAPI of the simulated machine: the disk interfaces of its present disks and the
// interfaces of its USB tree. Other interface classes have no devices here.
#include "os/setupapi.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "os/device_io.h"
#include "os/sim/sim_detail.h"
#include "os/sim/sim_disk_detail.h"
#include "os/sim/sim_usb_detail.h"

namespace os {
namespace {
// A member of a device information set: a disk (by index, so that a set made before the
// machine was reset is seen to be stale) or a USB interface taken as it was.
struct Member {
  std::size_t disk = sim::detail::kNoDisk;
  DevInst node = 0;
  std::string path;
};

struct InfoSet {
  Guid interfaceClass;
  std::vector<Member> members;
};

std::map<Handle, InfoSet>& Sets() {
  static std::map<Handle, InfoSet> sets;
  return sets;
}

bool Fail(std::uint32_t error) {
  SetLastError(error);
  return false;
}

InfoSet* FindSet(Handle set) {
  auto it = Sets().find(set);
  if (it == Sets().end()) return nullptr;
  for (const Member& member : it->second.members)
    if (member.disk != sim::detail::kNoDisk && member.disk >= sim::SimDiskCount()) return nullptr;
  return &it->second;
}

bool IsUsbClass(const Guid& g) {
  return g == kGuidDevInterfaceUsbHostController || g == kGuidDevInterfaceUsbHub || g == kGuidDevInterfaceUsbDevice;
}

DevInst NodeOf(const Member& m) { return m.disk != sim::detail::kNoDisk ? sim::SimDiskAt(m.disk).node : m.node; }
const std::string& PathOf(const Member& m) {
  return m.disk != sim::detail::kNoDisk ? sim::SimDiskAt(m.disk).params.interfacePath : m.path;
}
}  // namespace

Handle SetupDiGetClassDevsA(const Guid* classGuid, const char* enumerator, std::uint32_t flags) {
  sim::TheMachine();
  if (sim::detail::SetupApiFails() || !classGuid) {
    SetLastError(kErrorInvalidParameter);
    return kInvalidHandle;
  }
  InfoSet made{*classGuid, {}};
  if (*classGuid == kGuidDevInterfaceDisk && (flags & kDigcfDeviceInterface)) {
    for (std::size_t i = 0; i < sim::SimDiskCount(); ++i)
      if (sim::SimDiskAt(i).present || !(flags & kDigcfPresent)) made.members.push_back(Member{i, 0, {}});
  } else if (IsUsbClass(*classGuid) && (flags & kDigcfDeviceInterface)) {
    for (const auto& [node, path] : sim::detail::UsbInterfaces(*classGuid))
      made.members.push_back(Member{sim::detail::kNoDisk, node, path});
  }
  const Handle set = sim::detail::NewHandle();
  Sets()[set] = std::move(made);
  return set;
}

bool SetupDiEnumDeviceInfo(Handle set, std::uint32_t index, DevInfoData& data) {
  InfoSet* s = FindSet(set);
  if (!s) return Fail(kErrorInvalidHandle);
  if (data.cbSize != kDevInfoDataSize) return Fail(kErrorInvalidUserBuffer);
  if (index >= s->members.size()) return Fail(kErrorNoMoreItems);
  data.classGuid = s->interfaceClass == kGuidDevInterfaceDisk
                       ? Guid{0x4D36E967, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}}
                       : Guid{0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
  data.devInst = NodeOf(s->members[index]);
  data.reserved = index + 1;
  return true;
}

bool SetupDiEnumDeviceInterfaces(Handle set, const DevInfoData* info, const Guid& interfaceClass, std::uint32_t index,
                                 DeviceInterfaceData& data) {
  InfoSet* s = FindSet(set);
  if (!s) return Fail(kErrorInvalidHandle);
  if (data.cbSize != kDeviceInterfaceDataSize) return Fail(kErrorInvalidUserBuffer);
  // Each device has exactly one interface of its class.
  std::size_t at = index;
  if (info) {
    if (info->reserved == 0 || info->reserved > s->members.size() || index != 0) return Fail(kErrorNoMoreItems);
    at = info->reserved - 1;
  }
  if (!(interfaceClass == s->interfaceClass) || at >= s->members.size()) return Fail(kErrorNoMoreItems);
  data.interfaceClassGuid = interfaceClass;
  data.flags = 1;  // SPINT_ACTIVE
  data.reserved = at + 1;
  return true;
}

bool SetupDiGetDeviceInterfaceDetailA(Handle set, const DeviceInterfaceData& data, void* detail,
                                      std::uint32_t detailBytes, std::uint32_t* requiredBytes) {
  InfoSet* s = FindSet(set);
  if (!s) return Fail(kErrorInvalidHandle);
  if (data.reserved == 0 || data.reserved > s->members.size()) return Fail(kErrorInvalidParameter);
  const std::string& path = PathOf(s->members[data.reserved - 1]);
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
