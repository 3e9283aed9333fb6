#include "devices/nt/proxy_driver.h"

#include "base/wide_text.h"
#include "common/system/os_version.h"
#include "os/device_io.h"
#include "os/file.h"

namespace {
constexpr char16_t kDosDevices[] = u"\\DosDevices\\";
// Device paths are short; a longer one is not a device path at all.
constexpr std::size_t kMaxPathUnits = 1024;
}  // namespace

std::vector<std::uint8_t> BuildProxyOpenRequest(const char* devicePath) {
  if (!devicePath || !*devicePath) return {};
  BlockPtr<char16_t> wide = AnsiToWide(devicePath);
  if (!wide) return {};
  std::u16string name = kDosDevices;
  for (const char16_t* u = wide.get(); *u; ++u) {
    if (name.size() >= kMaxPathUnits) return {};
    name.push_back(*u >= u'a' && *u <= u'z' ? static_cast<char16_t>(*u - u'a' + u'A') : *u);
  }
  std::vector<std::uint8_t> request;
  request.reserve((name.size() + 1) * 2);
  for (char16_t u : name) {
    request.push_back(static_cast<std::uint8_t>(u));
    request.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  request.push_back(0);
  request.push_back(0);
  return request;
}

os::Handle OpenThroughProxy(const char* devicePath) {
  const std::vector<std::uint8_t> request = BuildProxyOpenRequest(devicePath);
  if (request.empty()) return os::kInvalidHandle;
  const os::Handle proxy = os::CreateFileA(kProxyDriverPath, os::kGenericRead | os::kGenericWrite,
                                           os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
  if (proxy == os::kInvalidHandle) return os::kInvalidHandle;
  std::uint32_t returned = 0;
  if (!os::DeviceIoControl(proxy, kProxyOpenDeviceCode, request.data(), static_cast<std::uint32_t>(request.size()),
                           nullptr, 0, returned)) {
    const std::uint32_t error = os::LastError();
    os::CloseHandle(proxy);
    os::SetLastError(error);
    return os::kInvalidHandle;
  }
  return proxy;
}

bool ProxyDriverPresent() {
  const os::Handle proxy = os::CreateFileA(kProxyDriverPath, os::kGenericRead | os::kGenericWrite,
                                           os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
  if (proxy == os::kInvalidHandle) return false;
  os::CloseHandle(proxy);
  return true;
}

bool DisksNeedElevation() { return !HasVolumeAccess() && !ProxyDriverPresent(); }
