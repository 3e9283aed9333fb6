#include "common/files/settings.h"

#include <cstring>

#include "common/files/file_ops.h"
#include "common/files/folders.h"
#include "common/files/ini_file.h"
#include "common/texts/language_codes.h"
#include "common/texts/language_list.h"
#include "common/system/os_version.h"
#include "base/path_format.h"
#include "common/files/shortcut.h"
#include "common/files/special_folders.h"
#include "common/system/users_access.h"
#include "os/file.h"
#include "os/shell.h"

namespace {
constexpr char kDisplaySection[] = "Display";
constexpr char kLangKey[] = "Lang";

std::string Folder(int csidl) {
  const char* folder = GetSpecialFolder(csidl);
  return folder ? folder : "";
}

std::string ApplicationDataFolder() {
  if (IsNtFamily()) {
    std::string common = Folder(os::kCsidlCommonAppData);
    if (!common.empty()) return common;
  }
  return Folder(os::kCsidlAppData);
}

bool IsKnownCode(const char* code) {
  if (!code || std::strlen(code) != 3) return false;
  for (const LanguageInfo& language : KnownLanguages())
    if (SameLanguageCode(language.code, code)) return true;
  return false;
}

std::string LinkIn(const std::string& folder) {
  std::string path;
  if (folder.empty() || !FormatPath(path, "%s\\%s.LNK", folder.c_str(), kProductWord)) return {};
  return path;
}

bool IsFile(const std::string& path) {
  const std::uint32_t attributes = path.empty() ? os::kInvalidFileAttributes : os::GetFileAttributesA(path.c_str());
  return attributes != os::kInvalidFileAttributes && !(attributes & os::kFileAttributeDirectory);
}
}  // namespace

std::string MakerFolder() {
  const std::string base = ApplicationDataFolder();
  std::string folder;
  if (base.empty() || !FormatPath(folder, "%s\\%s", base.c_str(), kMakerWord)) return {};
  return folder;
}

std::string SettingsFolder() {
  const std::string maker = MakerFolder();
  std::string folder;
  if (maker.empty() || !FormatPath(folder, "%s\\%s", maker.c_str(), kProductWord)) return {};
  return folder;
}

std::string SettingsFilePath() {
  const std::string folder = SettingsFolder();
  std::string path;
  if (folder.empty() || !FormatPath(path, "%s\\%s.ini", folder.c_str(), kProductWord)) return {};
  return path;
}

bool PrepareSettingsFolder() {
  const std::string folder = SettingsFolder();
  return !folder.empty() && EnsureFolder(folder.c_str()) == 0;
}

std::string ReadLanguageSetting() {
  const std::string file = SettingsFilePath();
  if (file.empty()) return {};
  const std::string code = ReadIniString(file.c_str(), kDisplaySection, kLangKey, "");
  return IsKnownCode(code.c_str()) ? code : std::string();
}

bool WriteLanguageSetting() { return WriteLanguageCode(GetLanguageCode()); }

bool WriteLanguageCode(const char* code) {
  if (!IsKnownCode(code)) return false;
  std::string value;
  if (!FormatBounded(value, 4, "%.3s", code)) return false;
  const std::string file = SettingsFilePath();
  if (file.empty()) return false;
  if (ReadIniString(file.c_str(), kDisplaySection, kLangKey, "") == value) return true;
  if (!PrepareSettingsFolder()) return false;
  if (!WriteIniString(file.c_str(), kDisplaySection, kLangKey, value.c_str())) return false;
  // Only the file is opened to the users: the folders keep what they inherit.
  if (IsNtFamily()) GrantUsersAccess(file.c_str());
  return true;
}

std::string CommonAutostartLinkPath() {
  if (!IsNtFamily()) return {};
  return LinkIn(Folder(os::kCsidlCommonStartup));
}

std::string UserAutostartLinkPath() { return LinkIn(Folder(os::kCsidlStartup)); }

bool IsAutostartEnabled() { return IsFile(CommonAutostartLinkPath()) || IsFile(UserAutostartLinkPath()); }

std::uint32_t EnableAutostart() {
  std::string program;
  if (!os::GetModuleFileNameA(program)) return os::kErrorFilenameTooLong;
  std::uint32_t result = os::kErrorPathNotFound;
  if (!CommonAutostartLinkPath().empty()) {
    result = CreateShortcut(program.c_str(), kProductWord, Folder(os::kCsidlCommonStartup).c_str());
    if (result == 0) return 0;
  }
  const std::string user = Folder(os::kCsidlStartup);
  if (!user.empty()) result = CreateShortcut(program.c_str(), kProductWord, user.c_str());
  return result;
}

void DisableAutostart() {
  for (const std::string& link : {CommonAutostartLinkPath(), UserAutostartLinkPath()})
    if (!link.empty()) DeleteFileForce(link.c_str());
}
