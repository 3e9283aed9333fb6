/*
 * Reads and writes a file's access list as raw bytes, and switches privileges of the process
 * token. GetFileDacl copies list and control bits out of the file's descriptor; SetFileDacl wraps
 * given bytes in a new one. A privilege takes three steps: OpenProcessToken,
 * LookupPrivilegeValueA, then AdjustTokenPrivilege.
 */
#include "os/security.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "os/win32/bindings.h"

namespace os {
bool GetFileDacl(const char* path, FileDacl& dacl) {
  // The first call has no buffer and only reports the size; 0 means that the file could not be
  // queried.
  DWORD needed = 0;
  ::GetFileSecurityA(path, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return false;
  // DWORDs keep the descriptor aligned as the security functions expect.
  std::vector<DWORD> buffer((needed + sizeof(DWORD) - 1) / sizeof(DWORD));
  auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(buffer.data());
  if (!::GetFileSecurityA(path, DACL_SECURITY_INFORMATION, descriptor, needed, &needed)) return false;
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) ||
      !::GetSecurityDescriptorControl(descriptor, &control, &revision))
    return false;
  // Cleared only after the system calls succeeded, so a failure leaves the caller's record alone.
  dacl = FileDacl{};
  dacl.control = control;
  // A present but empty pointer is the null list, which grants everyone everything.
  if (present && list) {
    dacl.present = true;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(list);
    dacl.acl.assign(bytes, bytes + list->AclSize);
  }
  return true;
}

bool SetFileDacl(const char* path, std::span<const std::uint8_t> acl, std::uint16_t controlMask,
                 std::uint16_t controlBits) {
  // The extra DWORD gives even an empty acl some storage: 8 bytes take 2 + 1 = 3 DWORDs.
  std::vector<DWORD> aligned((acl.size() + sizeof(DWORD) - 1) / sizeof(DWORD) + 1);
  std::memcpy(aligned.data(), acl.data(), acl.size());
  auto* list = reinterpret_cast<PACL>(aligned.data());
  if (acl.size() < sizeof(ACL) || !::IsValidAcl(list)) {
    ::SetLastError(ERROR_INVALID_ACL);
    return false;
  }
  // The descriptor only points at the list, so aligned must outlive SetFileSecurityA.
  SECURITY_DESCRIPTOR descriptor;
  if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE))
    return false;
  if (const auto setControl = win32::Bound().setSecurityDescriptorControl)
    setControl(&descriptor, controlMask, controlBits);
  return ::SetFileSecurityA(path, DACL_SECURITY_INFORMATION, &descriptor) != 0;
}

bool OpenProcessToken(std::uint32_t access, Handle& token) {
  HANDLE opened = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), access, &opened)) return false;
  // The caller owns the token and must close it.
  token = reinterpret_cast<Handle>(opened);
  return true;
}

bool LookupPrivilegeValueA(const char* name, Luid& luid) {
  LUID value{};
  if (!::LookupPrivilegeValueA(nullptr, name, &value)) return false;
  luid.low = value.LowPart;
  luid.high = value.HighPart;
  return true;
}

bool AdjustTokenPrivilege(Handle token, const Luid& luid, std::uint32_t attributes) {
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Luid.LowPart = luid.low;
  privileges.Privileges[0].Luid.HighPart = luid.high;
  privileges.Privileges[0].Attributes = attributes;
  // Windows also reports success when the token lacks the privilege; the last error is then
  // ERROR_NOT_ALL_ASSIGNED.
  return ::AdjustTokenPrivileges(reinterpret_cast<HANDLE>(token), FALSE, &privileges, sizeof privileges, nullptr,
                                 nullptr) != 0;
}
}  // namespace os
