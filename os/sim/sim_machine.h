#pragma once
// The simulated machine's control panel for tests: which Windows it pretends to be, who
// runs the program, where its folders are, and what the program asked of the shell.
// Everything starts as a 64-bit Windows 7 SP1 workstation with an administrator logged
// on; ResetMachine puts it back between tests.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os/handle.h"
#include "os/system_info.h"

namespace os::sim {
struct ShellExecuteCall {
  std::string verb, file, parameters, folder;  // empty for none
  int show = 0;
};

struct Machine {
  os::OsVersionInfo version;  // what the extended GetVersionExA answers
  std::uint16_t nativeArchitecture = os::kProcessorArchitectureAmd64;
  bool hasNativeSystemInfo = true;   // GetNativeSystemInfo exists (XP on)
  bool shellFolderFunctions = true;  // SHGetFolderPath and friends can be bound
  bool configManagerModule = true;   // SETUPAPI.DLL / CFGMGR32.DLL can be loaded
  bool securityControlFunction = true;  // SetSecurityDescriptorControl exists (2000 on)
  // An administrator may write under the protected folders and HKEY_LOCAL_MACHINE and
  // may open volumes; anyone else is refused with kErrorAccessDenied.
  bool administrator = true;
  std::string windowsFolder;
  std::string modulePath;  // the running program
  std::string tempFolder;  // with trailing backslash
  // CSIDL to path; a missing entry is a folder this Windows does not have.
  std::map<int, std::string> specialFolders;
  // Folder trees that only an administrator may change.
  std::vector<std::string> protectedFolders;
  // Paths (compared ignoring case) that GetFileAttributesA reports as reparse points, as
  // well as every host symbolic link.
  std::set<std::string> reparsePoints;

  std::vector<ShellExecuteCall> shellExecuteLog;
};

// A change-notification registration the program holds with the shell.
struct ShellNotifyRegistration {
  Handle window = 0;
  int sources = 0;
  std::int32_t events = 0;
  std::uint32_t message = 0;
  std::string folder;  // the path the entry's item list stands for
  bool recursive = false;
};
// The registrations not yet taken back, by number.
std::map<std::uint32_t, ShellNotifyRegistration> ShellNotifyRegistrations();
// Item lists the shell handed out and the program has not freed.
std::size_t OpenItemLists();

// The machine; the first use (of this or of any os function) sets up the default one in a
// fresh temporary host folder, removed when the process ends.
Machine& TheMachine();
// Forgets every file handle, key, token, device and log, and sets the default machine up
// again with its folders under root (a fresh temporary folder when root is empty). A
// root given by the test is the test's to remove.
void ResetMachine(const std::filesystem::path& root = {});
// Where a Windows path ("C:\Windows") lives on the host; empty for a path the machine
// cannot have. Letters are matched to existing entries ignoring case.
std::filesystem::path HostPath(const std::string& windowsPath);
// Creates the folder (with its parents) without any permission check.
void MakeFolder(const std::string& windowsPath);
// A 32-bit program on a 64-bit NT: the registry and folder views of WOW64 apply.
bool IsWow64();
// Privileges of the process token that are enabled now.
std::set<std::string> EnabledPrivileges();
}  // namespace os::sim
