/*
 * Restarts Windows, with one retry after a missing privilege.
 */
#include "uninstall/windows_restart.h"

#include "common/system/privileges.h"
#include "os/handle.h"
#include "os/process.h"

std::uint32_t RestartWindowsNow() {
  if (os::RestartWindows()) return 0;
  std::uint32_t error = os::LastError();
  if (error != os::kErrorPrivilegeNotHeld) return error;
  EnableAllPrivileges();
  if (os::RestartWindows()) return 0;
  error = os::LastError();
  // A failed request must not answer 0, which means success.
  return error ? error : os::kErrorPrivilegeNotHeld;
}
