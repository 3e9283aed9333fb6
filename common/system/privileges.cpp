#include "common/system/privileges.h"

#include "os/handle.h"
#include "os/security.h"

namespace {
constexpr const char* kPrivilegeNames[] = {
    "SeShutdownPrivilege",           "SeBackupPrivilege",
    "SeRestorePrivilege",            "SeSystemtimePrivilege",
    "SeAssignPrimaryTokenPrivilege", "SeAuditPrivilege",
    "SeChangeNotifyPrivilege",       "SeCreatePagefilePrivilege",
    "SeCreatePermanentPrivilege",    "SeCreateTokenPrivilege",
    "SeDebugPrivilege",              "SeEnableDelegationPrivilege",
    "SeImpersonatePrivilege",        "SeIncreaseBasePriorityPrivilege",
    "SeIncreaseQuotaPrivilege",      "SeLoadDriverPrivilege",
    "SeLockMemoryPrivilege",         "SeMachineAccountPrivilege",
    "SeManageVolumePrivilege",       "SeProfileSingleProcessPrivilege",
    "SeRemoteShutdownPrivilege",     "SeSecurityPrivilege",
    "SeSyncAgentPrivilege",          "SeSystemEnvironmentPrivilege",
    "SeSystemProfilePrivilege",      "SeTakeOwnershipPrivilege",
    "SeTcbPrivilege",                "SeUndockPrivilege",
    "SeUnsolicitedInputPrivilege",
};

bool SetAllPrivileges(std::uint32_t attributes) {
  os::Handle token = 0;
  if (!os::OpenProcessToken(os::kTokenAdjustPrivileges | os::kTokenQuery, token)) return false;
  for (const char* name : kPrivilegeNames) {
    os::Luid luid;
    if (os::LookupPrivilegeValueA(name, luid)) os::AdjustTokenPrivilege(token, luid, attributes);
  }
  os::CloseHandle(token);
  return true;
}
}  // namespace

bool EnableAllPrivileges() { return SetAllPrivileges(os::kSePrivilegeEnabled); }
bool DisableAllPrivileges() { return SetAllPrivileges(0); }
