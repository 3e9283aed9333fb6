/*
 * Turns names and paths into removal actions queued in the base list. The shortcut and program
 * group operations first form a full path, then go through AddDeleteFile or AddRemoveFolder. Where
 * no path can be formed they answer 0, just as after an addition, so building the list goes on.
 * installFolder and productKey are read during the add calls and must be set before them.
 */
#include "uninstall/win_setup_list.h"

#include <new>

#include "base/path_format.h"
#include "common/files/special_folders.h"
#include "common/system/os_version.h"
#include "common/system/privileges.h"
#include "os/shell.h"
#include "uninstall/path_rules.h"
#include "uninstall/setup_actions.h"
#include "uninstall/setup_codes.h"
#include "uninstall/uninstall_base_sys.h"

namespace {
std::string Folder(int commonCsidl, int userCsidl) {
  const char* folder = GetSpecialFolder(IsNtFamily() ? commonCsidl : userCsidl);
  // A null folder becomes an empty string, which the callers test for.
  return folder ? folder : "";
}
}  // namespace

std::string ProgramsFolder() { return Folder(os::kCsidlCommonPrograms, os::kCsidlPrograms); }
std::string DesktopFolder() { return Folder(os::kCsidlCommonDesktop, os::kCsidlDesktop); }

clWinSetupList::clWinSetupList() { EnableAllPrivileges(); }
clWinSetupList::~clWinSetupList() {
  // The actions go first, while the privileges are still enabled.
  Clear();
  DisableAllPrivileges();
}

void clWinSetupList::OnProgress() { (clock ? *clock : SystemSetupClock()).ProcessMessages(); }

std::uint32_t clWinSetupList::AddStopApp(const std::string& title) {
  // A failed allocation reaches AddItem as null, and its answer is passed on as the error.
  return title.empty() ? 0 : AddItem(new (std::nothrow) clWinSetupStopApp(title));
}

std::uint32_t clWinSetupList::AddUnregStartrun(const std::string& name) {
  return name.empty() ? 0 : AddItem(new (std::nothrow) clWinSetupUnregStartrun(name));
}

std::uint32_t clWinSetupList::AddDeleteFile(const std::string& path) {
  return path.empty() ? 0 : AddItem(new (std::nothrow) clWinSetupDeleteFile(path));
}

std::uint32_t clWinSetupList::AddDeleteDesktopShortcut(const std::string& name) {
  const std::string desktop = DesktopFolder();
  std::string path;
  // Without the test for an empty desktop, "App" would give "\App.LNK" in the root of the current
  // drive.
  if (name.empty() || desktop.empty() || !FormatPath(path, "%s\\%s.LNK", desktop.c_str(), name.c_str())) return 0;
  return AddDeleteFile(path);
}

std::uint32_t clWinSetupList::AddDeleteProgramShortcut(const std::string& group, const std::string& name) {
  const std::string programs = ProgramsFolder();
  std::string path;
  if (name.empty() || programs.empty() ||
      !FormatPath(path, "%s\\%s\\%s.LNK", programs.c_str(), group.c_str(), name.c_str()))
    return 0;
  return AddDeleteFile(path);
}

std::uint32_t clWinSetupList::AddDeleteInstalledFile(const std::string& name) {
  // A refused name comes back as an empty path, which AddDeleteFile skips.
  return AddDeleteFile(JoinInsideFolder(installFolder, name));
}

std::uint32_t clWinSetupList::AddRemoveFolder(const std::string& path) {
  return path.empty() ? 0 : AddItem(new (std::nothrow) clWinSetupRemoveFolder(path));
}

std::uint32_t clWinSetupList::AddRemoveProgramGroup(const std::string& group) {
  const std::string programs = ProgramsFolder();
  std::string path;
  // An empty group would otherwise name the programs folder itself for removal.
  if (group.empty() || programs.empty() || !FormatPath(path, "%s\\%s", programs.c_str(), group.c_str())) return 0;
  return AddRemoveFolder(path);
}

std::uint32_t clWinSetupList::AddUninstallDriver(const std::string& driverName) {
  return AddItem(new (std::nothrow) clWinSetupUninstallBaseSys(productKey, driverName, driverName));
}
