// SetupAPI of the simulated machine: the interfaces of its present disks, optical drives,
// volumes, HID devices and USB tree, each class with its devices; a device may have several
// interfaces of the class or none.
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
  std::vector<std::string> paths;  // its interfaces of the set's class, in order; may be none
  std::size_t firstInterface = 0;  // where they begin among the set's interfaces
};

struct InterfaceAt {
  std::size_t member = 0;
  std::size_t path = 0;
};

// A device information set: the devices present when it was made, in order, and the
// interfaces of the whole set as SetupAPI counts them without a device: each device's
// in turn.
struct DeviceSet {
  Guid interfaceClass;
  std::vector<Member> members;
  std::vector<InterfaceAt> interfaces;
};

std::map<Handle, DeviceSet>& Sets() {
  static std::map<Handle, DeviceSet> sets;
  return sets;
}

DeviceSet* FindSet(Handle set) {
  auto it = Sets().find(set);
  return it == Sets().end() ? nullptr : &it->second;
}

// These are setup classes, which SetupDiEnumDeviceInfo reports for a device; the interface classes
// that callers search by are other GUIDs.
constexpr Guid kDiskDriveClass = {0x4D36E967, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr Guid kCdromClass = {0x4D36E965, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr Guid kVolumeClass = {0x71A27CDD, 0x812A, 0x11D0, {0xBE, 0xC7, 0x08, 0x00, 0x2B, 0xE2, 0x09, 0x2F}};
constexpr Guid kHidClass = {0x745A17A0, 0x74D3, 0x11D0, {0xB6, 0xFE, 0x00, 0xA0, 0xC9, 0x0F, 0x57, 0xDA}};
constexpr Guid kUsbClass = {0x36FC9E60, 0xC465, 0x11CF, {0x80, 0x56, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

bool IsUsbClass(const Guid& g) {
  return g == kGuidDevInterfaceUsbHostController || g == kGuidDevInterfaceUsbHub || g == kGuidDevInterfaceUsbDevice;
}

// The device's interfaces: none when it is listed without one, else its first path and
// those after it.
std::vector<std::string> PathsOf(bool withoutInterface, const std::string& first,
                                 const std::vector<std::string>& more) {
  if (withoutInterface) return {};
  std::vector<std::string> paths{first};
  paths.insert(paths.end(), more.begin(), more.end());
  return paths;
}

std::vector<Member> MembersOf(const Guid& interfaceClass, bool presentOnly) {
  std::vector<Member> members;
  for (std::size_t i = 0; i < sim::SimDiskCount(); ++i) {
    const sim::SimDisk& disk = sim::SimDiskAt(i);
    if (!(disk.params.interfaceClass == interfaceClass) || (presentOnly && !disk.present)) continue;
    const bool cdrom = interfaceClass == kGuidDevInterfaceCdrom;
    members.push_back(Member{disk.node, cdrom ? kCdromClass : kDiskDriveClass,
                             PathsOf(disk.params.withoutInterface, disk.params.interfacePath,
                                     disk.params.moreInterfacePaths)});
  }
  if (interfaceClass == kGuidDevInterfaceVolume) {
    for (std::size_t i = 0; i < sim::SimVolumeCount(); ++i) {
      const sim::SimVolume& volume = sim::SimVolumeAt(i);
      const sim::SimVolumeParams& p = volume.params;
      if ((p.interfacePath.empty() && !p.withoutInterface) || (presentOnly && !volume.present)) continue;
      members.push_back(
          Member{volume.node, kVolumeClass, PathsOf(p.withoutInterface, p.interfacePath, p.moreInterfacePaths)});
    }
  }
  if (IsUsbClass(interfaceClass)) {
    for (const auto& [node, path] : sim::detail::UsbInterfaces(interfaceClass))
      members.push_back(Member{node, kUsbClass, {path}});
  }
  if (interfaceClass == sim::kSimHidGuid) {
    for (std::size_t i = 0; i < sim::SimHidCount(); ++i) {
      const sim::SimHid& hid = sim::SimHidAt(i);
      if (presentOnly && !hid.present) continue;
      members.push_back(Member{hid.node, kHidClass, {hid.params.interfacePath}});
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
  DeviceSet made;
  made.interfaceClass = *classGuid;
  if (flags & kDigcfDeviceInterface) made.members = MembersOf(*classGuid, (flags & kDigcfPresent) != 0);
  for (std::size_t m = 0; m < made.members.size(); ++m) {
    made.members[m].firstInterface = made.interfaces.size();
    for (std::size_t p = 0; p < made.members[m].paths.size(); ++p) made.interfaces.push_back(InterfaceAt{m, p});
  }
  const Handle set = sim::detail::NewHandle();
  Sets()[set] = std::move(made);
  return set;
}

bool SetupDiEnumDeviceInfo(Handle set, std::uint32_t index, DevInfoData& data) {
  DeviceSet* found = FindSet(set);
  if (!found) return Fail(kErrorInvalidHandle);
  if (data.cbSize != kDevInfoDataSize) return Fail(kErrorInvalidUserBuffer);
  if (index >= found->members.size()) return Fail(kErrorNoMoreItems);
  data.classGuid = found->members[index].deviceClass;
  data.devInst = found->members[index].node;
  data.reserved = index + 1;
  return true;
}

bool SetupDiEnumDeviceInterfaces(Handle set, const DevInfoData* info, const Guid& interfaceClass, std::uint32_t index,
                                 DeviceInterfaceData& data) {
  DeviceSet* found = FindSet(set);
  if (!found) return Fail(kErrorInvalidHandle);
  if (data.cbSize != kDeviceInterfaceDataSize) return Fail(kErrorInvalidUserBuffer);
  // A device's data is believed only as this set's SetupDiEnumDeviceInfo filled it.
  if (info && (info->cbSize != kDevInfoDataSize || info->reserved == 0 || info->reserved > found->members.size()))
    return Fail(kErrorInvalidParameter);
  if (!(interfaceClass == found->interfaceClass)) return Fail(kErrorNoMoreItems);
  // Without a device the index counts over the interfaces of the whole set; with one, over
  // that device's alone.
  std::size_t at = index;
  if (info) {
    const Member& device = found->members[info->reserved - 1];
    if (index >= device.paths.size()) return Fail(kErrorNoMoreItems);
    at = device.firstInterface + index;
  }
  if (at >= found->interfaces.size()) return Fail(kErrorNoMoreItems);
  data.interfaceClassGuid = interfaceClass;
  data.flags = 1;  // SPINT_ACTIVE
  data.reserved = at + 1;
  return true;
}

bool SetupDiGetDeviceInterfaceDetailA(Handle set, const DeviceInterfaceData& data, void* detail,
                                      std::uint32_t detailBytes, std::uint32_t* requiredBytes) {
  DeviceSet* found = FindSet(set);
  if (!found) return Fail(kErrorInvalidHandle);
  if (data.reserved == 0 || data.reserved > found->interfaces.size()) return Fail(kErrorInvalidParameter);
  const InterfaceAt& at = found->interfaces[data.reserved - 1];
  const std::string& path = found->members[at.member].paths[at.path];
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

// Destroying the same set twice fails the second time, because the first call removed the handle.
bool SetupDiDestroyDeviceInfoList(Handle set) { return Sets().erase(set) ? true : Fail(kErrorInvalidHandle); }
}  // namespace os
