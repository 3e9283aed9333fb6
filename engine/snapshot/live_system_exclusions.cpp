/*
 * Asks the running system for its own folders and hands paths below them to the copy process as
 * exclusions, skipping a folder whose query fails.
 */
#include "engine/snapshot/live_system_exclusions.h"

#include <string>

#include "base/wide_text.h"
#include "engine/copy/kestovar_process.h"
#include "os/shell.h"
#include "os/system_info.h"

namespace {

void AddAnsiExclusion(clKestovarProcess& process, const std::string& folder, const char* tail) {
  if (folder.empty()) return;
  std::string path = folder;
  // A drive root ends in a backslash, as in "C:\"; it comes off here because the tail begins with
  // one.
  if (path.back() == '\\') path.pop_back();
  path += tail;
  if (BlockPtr<char16_t> wide = AnsiToWide(path.c_str())) process.AddExclusion(wide.get());
}

}  // namespace

void AddLiveSystemExclusions(clKestovarProcess& process) {
  std::string folder;
  if (os::GetSystemDirectoryA(folder) != 0) {
    AddAnsiExclusion(process, folder, "\\config\\system.log");
    AddAnsiExclusion(process, folder, "\\config\\software.log");
  }
  if (os::GetWindowsDirectoryA(folder) != 0) AddAnsiExclusion(process, folder, "\\Prefetch\\");
  if (os::SHGetFolderPathA(os::kCsidlCommonAppData, folder) == os::kSOk) {
    AddAnsiExclusion(process, folder, "\\TAVK\\Tmp\\");
  }
}
