/*
 * Adds the disks that are present to the list by walking SetupAPI's set of disk interfaces.
 * Enumerate skips what is already listed, first by devInst and then by path, so a repeated run
 * adds only newcomers. A new child gets its devInst and path before Probe runs on it.
 */
#include "devices/disk_list.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "common/byte_order.h"
#include "devices/interface_path.h"
#include "devices/nt_disk.h"
#include "os/setupapi.h"

namespace {
// Interface paths are a few hundred bytes; a longer answer is not believed.
constexpr std::uint32_t kMaxDetailBytes = 32 * 1024;

// The interface's DevicePath as SetupAPI answers it; none when it cannot be had.
std::optional<std::string> InterfacePath(os::Handle set, const os::DeviceInterfaceData& iface) {
  std::uint32_t needed = 0;
  // This call is expected to fail: without a buffer it only reports the size needed. Success,
  // another error or a size with no room for a path all count as no path.
  if (os::SetupDiGetDeviceInterfaceDetailA(set, iface, nullptr, 0, &needed) ||
      os::LastError() != os::kErrorInsufficientBuffer || needed <= os::kInterfaceDetailPathOffset ||
      needed > kMaxDetailBytes)
    return std::nullopt;
  std::vector<std::uint8_t> detail(needed, 0);
  // SetupAPI checks this size field before it fills the buffer, so it must be set ahead of the
  // second call.
  put32(detail, 0, os::kInterfaceDetailCbSize);
  if (!os::SetupDiGetDeviceInterfaceDetailA(set, iface, detail.data(), needed, nullptr)) return std::nullopt;
  const auto first = detail.begin() + os::kInterfaceDetailPathOffset;
  return std::string(first, std::find(first, detail.end(), std::uint8_t{0}));
}
}  // namespace

clTavkObject* clNtDiskList::CreateChild() {
  auto* disk = new (std::nothrow) clNtDisk();
  if (disk) disk->retryWait = retryWait;
  return disk;
}

void clNtDiskList::Enumerate() {
  const os::Handle set =
      os::SetupDiGetClassDevsA(&os::kGuidDevInterfaceDisk, nullptr, os::kDigcfDeviceInterface | os::kDigcfPresent);
  if (set == os::kInvalidHandle) return;
  for (std::uint32_t index = 0;; ++index) {
    os::DevInfoData info;
    os::DeviceInterfaceData iface;
    if (!os::SetupDiEnumDeviceInfo(set, index, info) ||
        !os::SetupDiEnumDeviceInterfaces(set, nullptr, os::kGuidDevInterfaceDisk, index, iface))
      break;
    // Done before the path is asked for, so a known disk is not opened again.
    if (FindByDevInst(info.devInst)) continue;
    std::optional<std::string> path = InterfacePath(set, iface);
    if (path) *path = NormaliseInterfacePath(*path);
    // A path that is empty or fails the open test is dropped, but the disk is still added, with a
    // null path and its devInst.
    if (path && (path->empty() || !PassesOpenTest(path->c_str()))) path.reset();
    if (path && FindByPath(path->c_str())) continue;
    clDevice* disk = AddNewDevice();
    // Leaves the loop rather than the function, so the set is still released below.
    if (!disk) break;
    disk->devInst = info.devInst;
    disk->SetDevicePath(path ? path->c_str() : nullptr);
    disk->Probe();
  }
  os::SetupDiDestroyDeviceInfoList(set);
}
