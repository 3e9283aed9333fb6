#include "os/service.h"

#include <windows.h>

#include <vector>

namespace os {
namespace {
SC_HANDLE Sc(Handle handle) { return reinterpret_cast<SC_HANDLE>(handle); }
Handle H(SC_HANDLE handle) { return reinterpret_cast<Handle>(handle); }
}  // namespace

Handle OpenSCManagerA(std::uint32_t access) { return H(::OpenSCManagerA(nullptr, nullptr, access)); }

Handle OpenServiceA(Handle manager, const char* name, std::uint32_t access) {
  return H(::OpenServiceA(Sc(manager), name, access));
}

bool CloseServiceHandle(Handle handle) { return ::CloseServiceHandle(Sc(handle)) != FALSE; }

bool QueryServiceConfigA(Handle service, ServiceConfig& config) {
  DWORD needed = 0;
  ::QueryServiceConfigA(Sc(service), nullptr, 0, &needed);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0 || needed > 8192) return false;
  std::vector<std::uint8_t> buffer(needed);
  auto* record = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  if (!::QueryServiceConfigA(Sc(service), record, needed, &needed)) return false;
  config.serviceType = record->dwServiceType;
  config.binaryPath = record->lpBinaryPathName ? record->lpBinaryPathName : "";
  return true;
}

bool QueryServiceState(Handle service, std::uint32_t& state) {
  SERVICE_STATUS status{};
  if (!::QueryServiceStatus(Sc(service), &status)) return false;
  state = status.dwCurrentState;
  return true;
}

bool StopService(Handle service, std::uint32_t& state) {
  SERVICE_STATUS status{};
  if (!::ControlService(Sc(service), SERVICE_CONTROL_STOP, &status)) return false;
  state = status.dwCurrentState;
  return true;
}

bool DeleteService(Handle service) { return ::DeleteService(Sc(service)) != FALSE; }
}  // namespace os
