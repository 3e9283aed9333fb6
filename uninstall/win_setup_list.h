#pragma once
// The action list on Windows: the operations that add each kind of removal action, the
// installation folder and the product key the actions are formed with, and every
// privilege of the process enabled while the list exists.
#include <string>

#include "uninstall/setup_list.h"

class clWinSetupList : public clSetupList {
public:
  clWinSetupList();
  ~clWinSetupList() override;

  void OnProgress() override;

  // Each answers 0, or kSetupOutOfMemory; an empty text adds nothing.
  std::uint32_t AddStopApp(const std::string& title);
  std::uint32_t AddUnregStartrun(const std::string& name);
  std::uint32_t AddDeleteFile(const std::string& path);
  std::uint32_t AddDeleteDesktopShortcut(const std::string& name);
  std::uint32_t AddDeleteProgramShortcut(const std::string& group, const std::string& name);
  // A bare file name in the installation folder; a name with any folder part adds nothing.
  std::uint32_t AddDeleteInstalledFile(const std::string& name);
  std::uint32_t AddRemoveFolder(const std::string& path);
  std::uint32_t AddRemoveProgramGroup(const std::string& group);
  // An empty name is added as well, and its action cannot act.
  std::uint32_t AddUninstallDriver(const std::string& driverName);

  std::string installFolder;
  std::string productKey;
};

// The Start menu's programs folder and the desktop of every user on the NT family, the
// user's own elsewhere; empty when the system has none.
std::string ProgramsFolder();
std::string DesktopFolder();
