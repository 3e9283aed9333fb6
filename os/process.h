#pragma once
// Starting other programs, files the system removes at the next start of Windows, the
// restart of Windows itself and the process's error mode.
#include <cstdint>

namespace os {
inline constexpr std::uint32_t kErrorPrivilegeNotHeld = 1314;

// CreateProcessA of that absolute path, with the quoted path as the whole command line,
// folder as the working folder, and no handles inherited; the process and thread handles
// are closed at once. false with LastError.
bool StartProgram(const char* path, const char* folder);
// ShellExecuteA with the "runas" verb on the quoted path, shown normally: the system asks
// for an administrator's consent and starts the program with full rights. false when the
// shell refused (consent declined, file missing); the result says nothing of the program.
bool StartElevated(const char* path);
// MoveFileExA(path, none, MOVEFILE_DELAY_UNTIL_REBOOT): the file or empty folder is
// deleted at the next start of Windows, in the order the calls were made. false with
// LastError (only an administrator may).
bool DeleteAtRestart(const char* path);
// CreateDirectoryA with a protected access list that gives full control to the
// Administrators group and to the system, inherited by everything below, and nothing to
// anyone else. Fails with kErrorAlreadyExists when the path exists.
bool CreateAdminOnlyFolder(const char* path);
// ExitWindowsEx(EWX_REBOOT): false with LastError (kErrorPrivilegeNotHeld while the
// shutdown privilege is not enabled).
bool RestartWindows();
// SetErrorMode(SEM_FAILCRITICALERRORS): no critical-error boxes for the rest of the run.
void FailCriticalErrorsQuietly();
}  // namespace os
