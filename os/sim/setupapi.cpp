// SetupAPI of the simulated machine: the interfaces of its present disks, optical drives,
// volumes, HID devices and USB tree, each class with the devices that have an interface of it.
#include "os/setupapi.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "os/device_io.h"
#include "os/sim/sim_detail.h"
#include "os/sim/devices/sim_disk_detail.h"
#include "os/sim/devices/sim_usb_detail.h"

namespace os {
namespace {
using sim::detail::Fail;
struct Member {
  DevInst node = 0;
  Guid deviceClass;
  std::string path;
};

// A device information set: the devices present when it was made, in order.
std::map<Handle, std::vector<Member>>& Sets() {
  static std::map<Handle, std::vector<Member>> sets;
  return sets;
}

std::vector<Member>* FindSet(Handle set) {
  auto it = Sets().find(set);
  return it == Sets().end() ? nullptr : &it->second;
}

constexpr Guid kDiskDriveClass = {0x4D36E967, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr Guid kCdromClass = {0x4D36E965, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr Guid kVolumeClass = {0x71A27CDD, 0x812A, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
constexpr Guid kHidClass = {0x745A17A0, 0x74D3, 0x11D0, {0xB6, 0xFE, 0x00, 0xA0, 0xC9, 0x0F, 0x57, 0xDA}};
constexpr Guid kUsbClass = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

bool IsUsbClass(const Guid& g) {
  return g == kGuidDevInterfaceUsbHostController || g == kGuidDevInterfaceUsbHub || g == kGuidDevInterfaceUsbDevice;
}

std::vector<Member> MembersOf(const Guid& interfaceClass, bool presentOnly) {
  std::vector<Member> members;
  for (std::size_t i = 0; i < sim::SimDiskCount(); ++i) {
    const sim::SimDisk& disk = sim::SimDiskAt(i);
    if (!(disk.params.interfaceClass == interfaceClass) || (presentOnly && !disk.present)) continue;
    const bool cdrom = interfaceClass == kGuidDevInterfaceCdrom;
    members.push_back(Member{disk.node, cdrom ? kCdromClass : kDiskDriveClass, disk.params.interfacePath});
  }
  if (interfaceClass == kGuidDevInterfaceVolume) {
    for (std::size_t i = 0; i < sim::SimVolumeCount(); ++i) {
      const sim::SimVolume& volume = sim::SimVolumeAt(i);
      if (volume.params.interfacePath.empty() || (presentOnly && !volume.present)) continue;
      members.push_back(Member{volume.node, kVolumeClass, volume.params.interfacePath});
    }
  }
  if (IsUsbClass(interfaceClass)) {
    for (const auto& [node, path] : sim::detail::UsbInterfaces(interfaceClass))
      members.push_back(Member{node, kUsbClass, path});
  }
  if (interfaceClass == sim::kSimHidGuid) {
    for (std::size_t i = 0; i < sim::SimHidCount(); ++i) {
      const sim::SimHid& hid = sim::SimHidAt(i);
      if (presentOnly && !hid.present) continue;
      members.push_back(Member{hid.node, kHidClass, hid.params.interfacePath});
    }
  }
  return members;
}
}  // namespace

Handle SetupDiGetClassDevsA(const Guid* classGuid, const char* enumerator, std::uint32_t flags) {
  sim::TheMachine();
  if (sim::detail::SetupApiFails() || !classGuid) {
    SetLastError(kErrorInvalidParameter);
    return kInvalidHandle;
  }
  std::vector<Member> members;
  if (flags & kDigcfDeviceInterface) members = MembersOf(*classGuid, (flags & kDigcfPresent) != 0);
  const Handle set = sim::detail::NewHandle();
  Sets()[set] = std::move(members);
  // The interface class the set was made for answers SetupDiEnumDeviceInterfaces.
  Sets()[set].push_back(Member{0, *classGuid, {}});
  return set;
}

namespace {
// The devices of the set without the closing class record.
std::size_t DeviceCount(const std::vector<Member>& members) { return members.empty() ? 0 : members.size() - 1; }
const Guid& SetClass(const std::vector<Member>& members) { return members.back().deviceClass; }
}  // namespace

bool SetupDiEnumDeviceInfo(Handle set, std::uint32_t index, DevInfoData& data) {
  std::vector<Member>* members = FindSet(set);
  if (!members) return Fail(kErrorInvalidHandle);
  if (data.cbSize != kDevInfoDataSize) return Fail(kErrorInvalidUserBuffer);
  if (index >= DeviceCount(*members)) return Fail(kErrorNoMoreItems);
  data.classGuid = (*members)[index].deviceClass;
  data.devInst = (*members)[index].node;
  data.reserved = index + 1;
  return true;
}

bool SetupDiEnumDeviceInterfaces(Handle set, const DevInfoData* info, const Guid& interfaceClass, std::uint32_t index,
                                 DeviceInterfaceData& data) {
  std::vector<Member>* members = FindSet(set);
  if (!members) return Fail(kErrorInvalidHandle);
  if (data.cbSize != kDeviceInterfaceDataSize) return Fail(kErrorInvalidUserBuffer);
  // Each device has exactly one interface, of the class its set was made for.
  std::size_t at = index;
  if (info) {
    if (info->reserved == 0 || info->reserved > DeviceCount(*members) || index != 0) return Fail(kErrorNoMoreItems);
    at = info->reserved - 1;
  }
  if (!(interfaceClass == SetClass(*members)) || at >= DeviceCount(*members)) return Fail(kErrorNoMoreItems);
  data.interfaceClassGuid = interfaceClass;
  data.flags = 1;  // SPINT_ACTIVE
  data.reserved = at + 1;
  return true;
}

bool SetupDiGetDeviceInterfaceDetailA(Handle set, const DeviceInterfaceData& data, void* detail,
                                      std::uint32_t detailBytes, std::uint32_t* requiredBytes) {
  std::vector<Member>* members = FindSet(set);
  if (!members) return Fail(kErrorInvalidHandle);
  if (data.reserved == 0 || data.reserved > DeviceCount(*members)) return Fail(kErrorInvalidParameter);
  const std::string& path = (*members)[data.reserved - 1].path;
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
