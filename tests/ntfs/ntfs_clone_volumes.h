#pragma once
// The volumes of tests/fixtures/make_ntfs_clone_volumes.sh, made once per build folder and
// kept while the script is unchanged.
#include <cstdlib>
#include <filesystem>
#include <string>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "tests/ntfs/ntfs_clone_rig.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

// null, with the reason in `why` (starting "FAIL" when the script broke), when the volumes
// cannot be made here.
inline const std::filesystem::path* CloneVolumes(std::string& why) {
  namespace fs = std::filesystem;
  static fs::path dir;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
#ifdef _WIN32
    reason = "the NTFS tools run on Linux only";
#else
    const char* binary = std::getenv("KV_BINARY_DIR");
    dir = fs::path(binary != nullptr ? binary : fs::temp_directory_path().string()) / "ntfs_clone_volumes";
    const std::string script = (kvtest::SourceDir() / "tests/fixtures/make_ntfs_clone_volumes.sh").string();
    const int status = kvtest::Run("bash " + ShellQuoted(script) + " " + ShellQuoted(dir.string()) + " >/dev/null 2>&1");
    if (status != 0) {
      reason = WIFEXITED(status) && WEXITSTATUS(status) == 77 ? "mkntfs or the ntfs-3g driver is not usable here"
                                                                : "FAIL: the volume script failed";
      dir.clear();
    }
#endif
  }
  why = reason;
  return dir.empty() ? nullptr : &dir;
}


}  // namespace kvtest
