#include "os/process.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace os {
bool StartProgram(const char* path, const char* folder) {
  if (!path) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The application name keeps the system from searching for the program; the quotes keep
  // the program's own parsing of its command line from splitting the path at a space.
  std::string commandLine = std::string("\"") + path + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

bool StartElevated(const char* path) {
  if (!path) return false;
  // Quoted, so that a folder with a space is not taken for a program and its arguments.
  const std::string quoted = std::string("\"") + path + "\"";
  const HINSTANCE result = ::ShellExecuteA(nullptr, "runas", quoted.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool DeleteAtRestart(const char* path) { return ::MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE; }

bool CreateAdminOnlyFolder(const char* path) {
  // S-1-5-32-544 (Administrators) and S-1-5-18 (SYSTEM) by number: their names depend on
  // the language of Windows.
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  PSID system = nullptr;
  bool ok = false;
  if (::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                 &admins) &&
      ::AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system)) {
    const DWORD size = sizeof(ACL) + 2 * sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(admins) + ::GetLengthSid(system);
    std::string aclBytes(size, '\0');
    PACL acl = reinterpret_cast<PACL>(aclBytes.data());
    SECURITY_DESCRIPTOR descriptor;
    const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    if (::InitializeAcl(acl, size, ACL_REVISION) &&
        ::AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, admins) &&
        ::AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, system) &&
        ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
        ::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) &&
        ::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
      ok = ::CreateDirectoryA(path, &attributes) != FALSE;
    }
  }
  const DWORD error = ::GetLastError();
  if (admins) ::FreeSid(admins);
  if (system) ::FreeSid(system);
  ::SetLastError(error);
  return ok;
}
bool RestartWindows() { return ::ExitWindowsEx(EWX_REBOOT, 0) != FALSE; }

void FailCriticalErrorsQuietly() { ::SetErrorMode(SEM_FAILCRITICALERRORS); }
}  // namespace os
