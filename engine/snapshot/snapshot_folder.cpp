/*
 * Derives the snapshot folder's path from the common application-data folder and makes its last
 * two levels from the top down, each accepted only as a plain directory.
 */
#include "engine/snapshot/snapshot_folder.h"

#include "os/file.h"
#include "os/shell.h"

namespace {

constexpr char kMakerFolder[] = "\\TAVK";
constexpr char kTmpFolder[] = "\\Tmp";

// The level exists afterwards as a plain folder.
bool MakeLevel(const std::string& path) {
  std::uint32_t attributes = os::GetFileAttributesA(path.c_str());
  if (attributes == os::kInvalidFileAttributes) {
    // Something else may have made the name since the first query, so already-exists is no
    // failure; the second query judges what is there.
    if (!os::CreateDirectoryA(path.c_str()) && os::LastError() != os::kErrorAlreadyExists) return false;
    attributes = os::GetFileAttributesA(path.c_str());
  }
  return attributes != os::kInvalidFileAttributes && (attributes & os::kFileAttributeDirectory) != 0 &&
         (attributes & os::kFileAttributeReparsePoint) == 0;
}

}  // namespace

std::string SnapshotFolderPath() {
  std::string folder;
  if (os::SHGetFolderPathA(os::kCsidlCommonAppData, folder) != os::kSOk || folder.empty()) return {};
  if (folder.back() == '\\') folder.pop_back();
  return folder + kMakerFolder + kTmpFolder;
}

bool MakeSnapshotFolder(std::string& folder) {
  folder = SnapshotFolderPath();
  if (folder.empty()) return false;
  // sizeof counts the terminating zero, so 5 - 1 = 4 characters come off and "\TAVK\Tmp" ends as
  // "\TAVK".
  const std::string maker = folder.substr(0, folder.size() - (sizeof kTmpFolder - 1));
  if (MakeLevel(maker) && MakeLevel(folder)) return true;
  folder.clear();
  return false;
}
