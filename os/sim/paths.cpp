/*
 * Turns an absolute Windows path into a host location under Root(), with one host folder per drive
 * letter, and into a lower-case key that identifies it. Resolve fills a SimPath; the other
 * functions take that result and answer questions of existence, kind, error code and permission
 * from the host's file system and the machine's settings. Resolve therefore has to succeed before
 * they are called.
 */
#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "os/file.h"
#include "os/sim/sim_detail.h"

namespace os::sim::detail {
namespace {
bool BadNameCharacter(char c) {
  // The cast keeps bytes from 0x80 up legal: as a signed char they would be negative and count as
  // control characters.
  return static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"|?*", c) != nullptr;
}

// The entry of folder whose name equals name ignoring case, else name itself.
std::filesystem::path Match(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string found = entry.path().filename().string();
      if (EqualNoCase(found, name)) return found;
    }
  }
  // A name not on the host yet keeps the caller's spelling, so paths about to be created resolve
  // too.
  return name;
}
}  // namespace

bool Resolve(const char* windowsPath, SimPath& path) {
  path = SimPath{};
  if (!windowsPath || !*windowsPath) {
    os::SetLastError(os::kErrorPathNotFound);
    return false;
  }
  std::string text(windowsPath);
  // The limit includes the terminating zero, so a text of exactly kMaxPath characters is already
  // too long.
  if (text.size() >= os::kMaxPath) {
    os::SetLastError(os::kErrorFilenameTooLong);
    return false;
  }
  std::replace(text.begin(), text.end(), '/', '\\');
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (text.rfind("\\\\.\\", 0) == 0) {
    if (text.size() == 6 && isLetter(text[4]) && text[5] == ':') {
      path.isVolume = true;
      // Clearing bit 0x20 makes an ASCII letter upper case: 'c' 0x63 becomes 'C' 0x43. host and
      // hostParent stay empty for a volume.
      path.volumeLetter = static_cast<char>(text[4] & ~0x20);
      path.display = text;
      path.key = Lower(text);
      return true;
    }
    os::SetLastError(os::kErrorFileNotFound);
    return false;
  }
  // Relative paths would depend on a current folder the programs never rely on.
  if (text.size() < 2 || !isLetter(text[0]) || text[1] != ':' || (text.size() > 2 && text[2] != '\\')) {
    os::SetLastError(os::kErrorPathNotFound);
    return false;
  }
  // "c:/Temp//a/../B. " leaves the parts Temp and B, and its display is C:\Temp\B if the host has
  // no other spelling.
  std::vector<std::string> parts;
  std::size_t at = 2;
  while (at < text.size()) {
    std::size_t end = text.find('\\', at);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the drive's root ".." has nothing to remove and is ignored, so "C:\..\a" means "C:\a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Windows drops trailing dots and spaces of a name.
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    if (part.empty() || std::any_of(part.begin(), part.end(), BadNameCharacter)) {
      os::SetLastError(os::kErrorInvalidName);
      return false;
    }
    parts.push_back(part);
  }
  const char letter = static_cast<char>(text[0] & ~0x20);
  path.host = Root() / std::string(1, letter);
  path.display.assign(1, letter);
  path.display += ':';
  // Each part is looked up in the folder found so far, with hostParent one level behind host.
  for (const std::string& part : parts) {
    path.hostParent = path.host;
    const std::filesystem::path name = Match(path.host, part);
    path.host /= name;
    path.display += '\\';
    path.display += name.string();
  }
  if (parts.empty()) {
    path.hostParent = path.host;
    path.display += "\\";
  }
  path.key = Lower(path.display);
  return true;
}

bool Exists(const SimPath& path) {
  std::error_code ec;
  // A link exists even when its target does not, as on Windows.
  return !path.isVolume && std::filesystem::exists(std::filesystem::symlink_status(path.host, ec));
}

bool IsReparsePoint(const SimPath& path) {
  std::error_code ec;
  // symlink_status looks at the link itself; status would follow it and report the target.
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path.host, ec))) return true;
  for (const std::string& marked : TheMachine().reparsePoints) {
    if (Lower(marked) == path.key) return true;
  }
  return false;
}

bool IsFolder(const SimPath& path) {
  std::error_code ec;
  // is_directory follows links, so a link to a folder counts as a folder, while a dangling one
  // exists but is none.
  return !path.isVolume && std::filesystem::is_directory(path.host, ec);
}

std::uint32_t MissingError(const SimPath& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path.hostParent, ec) ? os::kErrorFileNotFound : os::kErrorPathNotFound;
}

bool MayChange(const SimPath& path) {
  const Machine& m = TheMachine();
  if (m.administrator) return true;
  for (const std::string& folder : m.protectedFolders) {
    const std::string key = Lower(folder);
    // The added backslash keeps the match on whole names: "c:\app" covers "c:\app\x" but not
    // "c:\apple".
    if (path.key == key || path.key.rfind(key + "\\", 0) == 0) {
      os::SetLastError(os::kErrorAccessDenied);
      return false;
    }
  }
  return true;
}
}  // namespace os::sim::detail
