#pragma once
// What the uninstaller removes for the product and in which order, and the registry
// clean-up after a run that completed.
#include <functional>
#include <string>

#include "uninstall/win_setup_list.h"

inline constexpr char kDisplayName[] = "Kestovar";
inline constexpr char kDriverName[] = "ZARARORA";
inline constexpr char kMainProgramFile[] = "Kestovar.exe";
inline constexpr char kUninstallerFile[] = "Uninstall.exe";
inline constexpr char kUninstallShortcut[] = "Uninstall";

class clUninstallList : public clWinSetupList {
public:
  void OnProgress() override;
  // Called after every step, before messages are processed (the progress page).
  std::function<void(const clUninstallList&)> onProgress;
};

// The path of the registered uninstaller: "UninstallString" of the product's entry
// without the quotes the installer puts round it; empty when missing.
std::string RegisteredUninstaller();
// The registered uninstaller's folder, else "<Program Files>\Kestovar".
std::string InstallationFolder();
// 0, or the first error of an add operation.
std::uint32_t BuildUninstallList(clUninstallList& list);
void FinishUninstall(const clUninstallList& list);
