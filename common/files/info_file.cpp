#include "common/files/info_file.h"

#include <cstring>

#include "common/files/ini_file.h"
#include "base/path_format.h"
#include "os/file.h"
#include "os/shell.h"

namespace {
bool IsCode(const char* code) {
  if (!code || std::strlen(code) != 3) return false;
  for (int i = 0; i < 3; ++i)
    if (code[i] < 'A' || code[i] > 'Z') return false;
  return true;
}

bool EndsWithChm(const std::string& name) {
  if (name.size() < 5) return false;
  const std::string tail = name.substr(name.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'c' && (tail[2] | 0x20) == 'h' && (tail[3] | 0x20) == 'm';
}

bool IsBareName(const std::string& name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || std::strchr("\\/:*?\"<>|", c)) return false;
  return !name.empty() && name.front() != ' ' && name.front() != '.';
}

bool IsFile(const std::string& path) {
  const std::uint32_t attributes = os::GetFileAttributesA(path.c_str());
  return attributes != os::kInvalidFileAttributes && !(attributes & os::kFileAttributeDirectory);
}

bool NamesNoHelp(const std::string& infoFile) {
  return infoFile.empty() || ReadIniString(infoFile.c_str(), "Help", "CHM", "").empty();
}

// The help file of that information file in the program folder, when it is there.
std::string ExistingHelpPath(const std::string& folder, const char* code) {
  const std::string name = HelpFileName(code);
  std::string path;
  if (name.empty() || !FormatPath(path, "%s%s", folder.c_str(), name.c_str()) || !IsFile(path)) return {};
  return path;
}
}  // namespace

std::string ProgramFolder() {
  std::string program;
  if (!os::GetModuleFileNameA(program)) return {};
  const std::size_t slash = program.rfind('\\');
  return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

std::string InfoFileName(const char* code) {
  if (!code) return "Info.Ini";
  std::string name;
  if (!IsCode(code) || !FormatPath(name, "Info%s.Ini", code)) return {};
  return name;
}

std::string InfoFilePath(const char* code) {
  const std::string folder = ProgramFolder();
  const std::string name = InfoFileName(code);
  std::string path;
  if (folder.empty() || name.empty() || !FormatPath(path, "%s%s", folder.c_str(), name.c_str())) return {};
  return path;
}

std::string HelpFileName(const char* code) {
  const std::string file = InfoFilePath(code);
  if (file.empty()) return {};
  const std::string name = ReadIniString(file.c_str(), "Help", "CHM", "");
  return (IsBareName(name) && EndsWithChm(name)) ? name : std::string();
}

bool OpenHelpFile(const char* code) {
  const std::string folder = ProgramFolder();
  if (folder.empty()) return false;
  std::string path = code ? ExistingHelpPath(folder, code) : std::string();
  if (path.empty()) path = ExistingHelpPath(folder, nullptr);
  // With no help file named at all the folder itself is opened, so the user still finds
  // whatever documentation was installed; a name that is rejected opens nothing.
  if (path.empty() && NamesNoHelp(InfoFilePath(nullptr))) path = folder;
  if (path.empty()) return false;
  return os::ShellExecuteA(0, "open", path.c_str(), nullptr, nullptr, os::kSwShowNormal) > 32;
}
