#pragma once
// The service control manager, with the semantics and error numbers of the Advapi32
// functions of the same names: failures answer 0 or false and leave the reason in
// LastError(). Handles are closed with CloseServiceHandle.
#include <cstdint>
#include <string>

#include "os/handle.h"

namespace os {
inline constexpr std::uint32_t kScManagerAllAccess = 0xF003F;
inline constexpr std::uint32_t kServiceAllAccess = 0xF01FF;

inline constexpr std::uint32_t kServiceKernelDriver = 0x1;
inline constexpr std::uint32_t kServiceFileSystemDriver = 0x2;
inline constexpr std::uint32_t kServiceWin32OwnProcess = 0x10;

inline constexpr std::uint32_t kServiceStopped = 1;
inline constexpr std::uint32_t kServiceStartPending = 2;
inline constexpr std::uint32_t kServiceStopPending = 3;
inline constexpr std::uint32_t kServiceRunning = 4;

inline constexpr std::uint32_t kErrorServiceRequestTimeout = 1053;
inline constexpr std::uint32_t kErrorServiceCannotAcceptCtrl = 1061;
inline constexpr std::uint32_t kErrorServiceDoesNotExist = 1060;
inline constexpr std::uint32_t kErrorServiceNotActive = 1062;
inline constexpr std::uint32_t kErrorServiceMarkedForDelete = 1072;

// The part of QUERY_SERVICE_CONFIG anyone here reads.
struct ServiceConfig {
  std::uint32_t serviceType = 0;
  std::string binaryPath;  // as stored: "\SystemRoot\...", "System32\...", "\??\C:\..." or a full path
};

Handle OpenSCManagerA(std::uint32_t access);
Handle OpenServiceA(Handle manager, const char* name, std::uint32_t access);
bool CloseServiceHandle(Handle handle);
bool QueryServiceConfigA(Handle service, ServiceConfig& config);
// QueryServiceStatus: the current state only.
bool QueryServiceState(Handle service, std::uint32_t& state);
// ControlService with SERVICE_CONTROL_STOP; state is the one the service reports back.
bool StopService(Handle service, std::uint32_t& state);
// Marks the service for deletion; it goes once it is stopped and every handle is closed.
bool DeleteService(Handle service);
}  // namespace os
