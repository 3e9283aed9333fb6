#pragma once
// NTFS volumes made by the fixture scripts with mkntfs and ntfs-3g, once per build folder
// and kept while the scripts are unchanged.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "tests/engine/ntfs/ntfs_clone_rig.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

// The folder tests/fixtures/`script` filled under the build folder's `folder`; null, with
// the reason in `why` (starting "FAIL" when the script broke), when the volumes cannot be
// made here. Each script runs at most once per test program.
inline const std::filesystem::path* ScriptVolumes(const std::string& script, const std::string& folder,
                                                  std::string& why) {
  namespace fs = std::filesystem;
  static std::map<std::string, std::pair<fs::path, std::string>> made;  // script -> folder, reason
  auto it = made.find(script);
  if (it == made.end()) {
    fs::path dir;
    std::string reason;
#ifdef _WIN32
    reason = "the NTFS tools run on Linux only";
#else
    const char* binary = std::getenv("KV_BINARY_DIR");
    dir = fs::path(binary != nullptr ? binary : fs::temp_directory_path().string()) / folder;
    const std::string path = (kvtest::SourceDir() / "tests/fixtures" / script).string();
    const int status = kvtest::Run("bash " + ShellQuoted(path) + " " + ShellQuoted(dir.string()) + " >/dev/null 2>&1");
    if (status != 0) {
      reason = WIFEXITED(status) && WEXITSTATUS(status) == 77 ? "mkntfs or the ntfs-3g driver is not usable here"
                                                                : "FAIL: the volume script failed";
      dir.clear();
    }
#endif
    it = made.emplace(script, std::make_pair(dir, reason)).first;
  }
  why = it->second.second;
  return it->second.first.empty() ? nullptr : &it->second.first;
}

// The volumes of make_ntfs_volumes.sh: the structures' fixtures at several cluster sizes.
inline const std::filesystem::path* NtfsVolumes(std::string& why) {
  return ScriptVolumes("make_ntfs_volumes.sh", "ntfs_volumes", why);
}

// The volumes of make_ntfs_clone_volumes.sh: the trees the clone is judged on.
inline const std::filesystem::path* CloneVolumes(std::string& why) {
  return ScriptVolumes("make_ntfs_clone_volumes.sh", "ntfs_clone_volumes", why);
}

}  // namespace kvtest
