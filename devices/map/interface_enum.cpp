#include "devices/map/interface_enum.h"

#include <algorithm>
#include <vector>

#include "base/byte_order.h"
#include "devices/map/interface_path.h"
#include "devices/nt/nt_disk.h"

namespace {
// Interface paths are a few hundred bytes; a longer answer is not believed.
constexpr std::uint32_t kMaxDetailBytes = 32 * 1024;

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
}  // namespace

bool ForEachInterface(const os::Guid& interfaceClass,
                      const std::function<bool(os::DevInst node, const std::optional<std::string>& path)>& visit,
                      const InterfaceWalkOptions& options) {
  const os::Handle set =
      os::SetupDiGetClassDevsA(&interfaceClass, nullptr, os::kDigcfDeviceInterface | os::kDigcfPresent);
  if (set == os::kInvalidHandle) return false;
  for (std::uint32_t index = 0;; ++index) {
    os::DevInfoData info;
    os::DeviceInterfaceData iface;
    if (!os::SetupDiEnumDeviceInfo(set, index, info) ||
        !os::SetupDiEnumDeviceInterfaces(set, nullptr, interfaceClass, index, iface))
      break;
    if (options.skipNode && options.skipNode(info.devInst)) continue;
    std::optional<std::string> path = InterfacePath(set, iface);
    if (path) *path = NormaliseInterfacePath(*path);
    if (path && (path->empty() || (options.openTest && !PassesOpenTest(path->c_str())))) path.reset();
    if (!visit(info.devInst, path)) break;
  }
  os::SetupDiDestroyDeviceInfoList(set);
  return true;
}
