/*
 * Copies the running uninstaller into a folder of its own below the settings folder, starts the
 * copy there and later arranges the copy's removal. MakeVerifiedCopy makes the folder and the file
 * and undoes both on failure; RelaunchFromSettingsFolder starts the result and undoes it if the
 * start fails. The copy recognises itself by its path alone, so the folder prefix and file name
 * used for making and for recognising it must stay the same.
 */
#include "uninstall/relaunch.h"

#include "base/crc32.h"
#include "base/path_format.h"
#include "common/files/file_ops.h"
#include "common/files/folders.h"
#include "common/files/settings.h"
#include "os/file.h"
#include "os/process.h"
#include "os/ticks.h"
#include "uninstall/path_rules.h"
#include "uninstall/uninstall_list.h"

namespace {
constexpr int kFolderAttempts = 16;

struct FileSum {
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  bool ok = false;
};

FileSum SumOf(const std::string& path) {
  FileSum sum;
  BlockPtr<std::uint8_t> bytes = ReadWholeFile(path.c_str(), sum.size);
  if (!bytes) return sum;
  sum.crc = Crc32(bytes.get(), sum.size);
  sum.ok = true;
  return sum;
}

// A new folder that did not exist before this call; empty when none could be made.
std::string NewRelaunchFolder(const std::string& settings) {
  std::uint32_t seed = os::TickCount();
  // The tick count only gives the first name; each further try steps it with unsigned arithmetic
  // that wraps, so up to 16 names are tried.
  for (int attempt = 0; attempt < kFolderAttempts; ++attempt, seed = seed * 1103515245u + 12345u) {
    std::string folder;
    if (!FormatPath(folder, "%s\\%s%08X", settings.c_str(), kRelaunchFolderPrefix, seed)) return {};
    if (os::CreateAdminOnlyFolder(folder.c_str())) return folder;
    // Taken (perhaps planted): try another name; any other failure ends the attempts.
    if (os::LastError() != os::kErrorAlreadyExists && os::LastError() != os::kErrorFileExists) return {};
  }
  return {};
}
}  // namespace

std::string MakeVerifiedCopy(const std::string& image) {
  const std::string settings = SettingsFolder();
  if (settings.empty() || !PrepareSettingsFolder()) return {};
  const std::string folder = NewRelaunchFolder(settings);
  if (folder.empty()) return {};
  std::string copy;
  const FileSum original = SumOf(image);
  // The last argument makes the copying fail if the target exists, so nothing already there is
  // overwritten.
  bool good = original.ok && FormatPath(copy, "%s\\%s", folder.c_str(), kUninstallerFile) &&
              os::CopyFileA(image.c_str(), copy.c_str(), true);
  if (good) {
    const FileSum copied = SumOf(copy);
    good = copied.ok && copied.size == original.size && copied.crc == original.crc;
  }
  if (!good) {
    if (!copy.empty()) DeleteFileForce(copy.c_str());
    // The file has to go first, as only an empty folder can be removed.
    os::RemoveDirectoryA(folder.c_str());
    return {};
  }
  return copy;
}

bool RelaunchFromSettingsFolder() {
  std::string self;
  // The copy's path is not the registered one, so the copy does not relaunch itself again.
  if (!os::GetModuleFileNameA(self) || RegisteredUninstaller() != self) return false;
  const std::string copy = MakeVerifiedCopy(self);
  // Without a sound copy the wizard runs from here; it leaves its own file and folder.
  if (copy.empty()) return false;
  const std::string folder = ParentFolder(copy);
  if (os::StartProgram(copy.c_str(), folder.c_str())) return true;
  DeleteFileForce(copy.c_str());
  os::RemoveDirectoryA(folder.c_str());
  return false;
}

bool RunsFromRelaunchFolder() {
  std::string self;
  const std::string settings = SettingsFolder();
  if (settings.empty() || !os::GetModuleFileNameA(self)) return false;
  const std::string folder = ParentFolder(self);
  const std::string prefix = settings + "\\" + kRelaunchFolderPrefix;
  // The size test requires at least one character after the prefix, so a folder named just
  // "Uninstall." does not count.
  return EqualPathNoCase(ParentFolder(folder), settings) && folder.size() > prefix.size() &&
         EqualPathNoCase(folder.substr(0, prefix.size()), prefix) &&
         EqualPathNoCase(LastPathPart(self), kUninstallerFile);
}

void RemoveRelaunchCopyLater() {
  if (!RunsFromRelaunchFolder()) return;
  std::string self;
  if (!os::GetModuleFileNameA(self)) return;
  os::DeleteAtRestart(self.c_str());
  os::DeleteAtRestart(ParentFolder(self).c_str());
}
