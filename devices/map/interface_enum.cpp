#include "devices/map/interface_enum.h"

#include <algorithm>
#include <vector>

#include "base/byte_order.h"
#include "devices/map/interface_path.h"
#include "devices/nt/nt_disk.h"

namespace {
// Interface paths are a few hundred bytes; a longer answer is not believed.
constexpr std::uint32_t kMaxDetailBytes = 32 * 1024;
// A set or a device answering without end is a broken SetupAPI, not a machine.
constexpr std::uint32_t kMaxDevicesInSet = 65536;
constexpr std::uint32_t kMaxInterfacesPerDevice = 64;

std::optional<std::string> InterfacePath(os::Handle set, const os::DeviceInterfaceData& iface) {
  std::uint32_t needed = 0;
  if (os::SetupDiGetDeviceInterfaceDetailA(set, iface, nullptr, 0, &needed) ||
      os::LastError() != os::kErrorInsufficientBuffer || needed <= os::kInterfaceDetailPathOffset ||
      needed > kMaxDetailBytes)
    return std::nullopt;
  std::vector<std::uint8_t> detail(needed, 0);
  put32(detail, 0, os::kInterfaceDetailCbSize);
  if (!os::SetupDiGetDeviceInterfaceDetailA(set, iface, detail.data(), needed, nullptr)) return std::nullopt;
  const auto first = detail.begin() + os::kInterfaceDetailPathOffset;
  return std::string(first, std::find(first, detail.end(), std::uint8_t{0}));
}

// The interface's path as stored, when it can be had, is not empty and passes the open
// test the options ask for.
std::optional<std::string> UsablePath(os::Handle set, const os::DeviceInterfaceData& iface,
                                      const InterfaceWalkOptions& options) {
  std::optional<std::string> path = InterfacePath(set, iface);
  if (path) *path = NormaliseInterfacePath(*path);
  if (path && (path->empty() || (options.openTest && !PassesOpenTest(path->c_str())))) path.reset();
  return path;
}
}  // namespace

bool ForEachInterface(const os::Guid& interfaceClass,
                      const std::function<bool(os::DevInst node, const std::optional<std::string>& path)>& visit,
                      const InterfaceWalkOptions& options) {
  const os::Handle set =
      os::SetupDiGetClassDevsA(&interfaceClass, nullptr, os::kDigcfDeviceInterface | os::kDigcfPresent);
  if (set == os::kInvalidHandle) return false;
  for (std::uint32_t index = 0; index < kMaxDevicesInSet; ++index) {
    os::DevInfoData info;
    if (!os::SetupDiEnumDeviceInfo(set, index, info)) break;
    if (options.skipNode && options.skipNode(info.devInst)) continue;
    // The device's own interfaces: counting over the whole set's would give the next
    // device's path to any device with two interfaces or none.
    std::optional<std::string> path;
    bool hasInterface = false;
    for (std::uint32_t n = 0; n < kMaxInterfacesPerDevice && !path; ++n) {
      os::DeviceInterfaceData iface;
      if (!os::SetupDiEnumDeviceInterfaces(set, &info, interfaceClass, n, iface)) break;
      hasInterface = true;
      path = UsablePath(set, iface, options);
    }
    if (!hasInterface) continue;
    if (!visit(info.devInst, path)) break;
  }
  os::SetupDiDestroyDeviceInfoList(set);
  return true;
}
