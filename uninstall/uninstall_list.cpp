#include "uninstall/uninstall_list.h"

#include "base/path_format.h"
#include "common/files/ini_file.h"
#include "common/files/info_file.h"
#include "common/files/settings.h"
#include "common/files/special_folders.h"
#include "common/system/os_version.h"
#include "common/system/product_registry.h"
#include "common/texts/language_list.h"
#include "os/shell.h"
#include "uninstall/path_rules.h"

namespace {
// The help file an information file of the installation folder names; empty unless it is
// a bare name. The uninstaller runs from a copy elsewhere, so "next to the program"
// would be the wrong folder, and a name with a folder part could reach any file.
std::string InstalledHelpFile(const std::string& folder, const char* code) {
  const std::string info = JoinInsideFolder(folder, InfoFileName(code));
  if (info.empty()) return {};
  const std::string name = ReadIniString(info.c_str(), "Help", "CHM", "");
  return IsBareFileName(name) ? name : std::string();
}

std::uint32_t AddInformationFiles(clUninstallList& list, const char* code) {
  if (std::uint32_t e = list.AddDeleteInstalledFile(InstalledHelpFile(list.installFolder, code))) return e;
  return list.AddDeleteInstalledFile(InfoFileName(code));
}

// The autostart shortcut of both Startup folders: the Run values alone would leave a
// shortcut that starts a program that is gone at every logon.
std::uint32_t AddAutostartShortcuts(clUninstallList& list) {
  if (std::uint32_t e = list.AddDeleteFile(CommonAutostartLinkPath())) return e;
  return list.AddDeleteFile(UserAutostartLinkPath());
}
}  // namespace

void clUninstallList::OnProgress() {
  if (onProgress) onProgress(*this);
  clWinSetupList::OnProgress();
}

std::string RegisteredUninstaller() {
  std::string path = ReadUninstallString(kProductKey);
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  return path;
}

std::string InstallationFolder() {
  const std::string folder = ParentFolder(RegisteredUninstaller());
  if (!folder.empty()) return folder;
  const char* programFiles = GetSpecialFolder(os::kCsidlProgramFiles);
  std::string path;
  if (!programFiles || !FormatPath(path, "%s\\%s", programFiles, kProductKey)) return {};
  return path;
}

std::uint32_t BuildUninstallList(clUninstallList& list) {
  list.installFolder = InstallationFolder();
  list.productKey = kProductKey;
  list.cancelRequested = false;
  list.restartNeeded = false;
  list.continueOnError = true;
  std::uint32_t e = 0;
  if ((e = list.AddStopApp(kDisplayName))) return e;
  if ((e = list.AddUnregStartrun(kProductKey))) return e;
  if ((e = AddAutostartShortcuts(list))) return e;
  if ((e = list.AddDeleteDesktopShortcut(kProductKey))) return e;
  if ((e = list.AddDeleteProgramShortcut(kDisplayName, kProductKey))) return e;
  if ((e = list.AddDeleteInstalledFile(kMainProgramFile))) return e;
  if ((e = AddInformationFiles(list, nullptr))) return e;
  if (clWinMsgLanguageList* languages = LanguageList()) {
    for (clTavkObject* o = languages->FirstChild(); o; o = o->next)
      if ((e = AddInformationFiles(list, static_cast<clMsgObject*>(o)->languageCode))) return e;
  }
  if (IsNtFamily() && (e = list.AddUninstallDriver(kDriverName))) return e;
  if ((e = list.AddDeleteProgramShortcut(kDisplayName, kUninstallShortcut))) return e;
  if ((e = list.AddRemoveProgramGroup(kDisplayName))) return e;
  if ((e = list.AddDeleteInstalledFile(kUninstallerFile))) return e;
  return list.AddRemoveFolder(list.installFolder);
}

void FinishUninstall(const clUninstallList& list) {
  std::string program;
  if (FormatPath(program, "%s\\%s", list.installFolder.c_str(), kMainProgramFile))
    RemoveRunAsAdminLayer(program.c_str());
  DeleteProductKey(kProductKey);
  DeleteUninstallEntry(kProductKey);
}
