#include "os/sim/devices/control_access.h"

#include "os/device_io.h"
#include "os/file.h"

namespace os::sim::detail {
namespace {
constexpr std::uint32_t kFileReadData = 0x0001;
constexpr std::uint32_t kFileWriteData = 0x0002;
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kMaximumAllowed = 0x02000000;

// The generic rights map onto the file rights the I/O manager checks.
std::uint32_t GrantedAccess(std::uint32_t openAccess) {
  std::uint32_t granted = 0;
  if (openAccess & (kGenericRead | kGenericAll | kMaximumAllowed | kFileReadData)) granted |= kFileReadAccess;
  if (openAccess & (kGenericWrite | kGenericAll | kMaximumAllowed | kFileWriteData)) granted |= kFileWriteAccess;
  return granted;
}
}  // namespace

bool HandleGrantsControl(std::uint32_t openAccess, std::uint32_t code) {
  const std::uint32_t wanted = ControlCodeAccess(code);
  return (GrantedAccess(openAccess) & wanted) == wanted;
}
}  // namespace os::sim::detail
