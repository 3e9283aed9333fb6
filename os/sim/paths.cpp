/*
 * Turns Windows path text into a location below the simulated machine's root folder on the host,
 * and answers questions about that location. Resolve comes first: it fills a SimPath, from which
 * the existence, folder, link and permission checks then read the host path, the parent or the
 * lower-case key. The key is what gets compared with the machine's lists of folders, so both sides
 * must go through Lower. Failures are reported through the last error rather than by exceptions.
 * ASCII case folding, UTF conversion and the handle counter serve the rest of the simulation.
 */
#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include "os/file.h"
#include "os/sim/sim_detail.h"

namespace os::sim::detail {
namespace {
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool BadNameCharacter(char c) {
  // The cast matters where char is signed: bytes of 128 and above would otherwise be negative and
  // count as control characters, refusing UTF-8 names.
  return static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"|?*", c) != nullptr;
}

// The entry of folder whose name equals name ignoring case, else name itself.
std::filesystem::path Match(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) {
    // A folder that cannot be opened gives an end iterator here, so the name comes back as typed.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      const std::string found = entry.path().filename().string();
      if (EqualNoCase(found, name)) return found;
    }
  }
  return name;
}
}  // namespace

// Folds only A to Z, whatever the locale, so UTF-8 bytes pass unchanged and keys stay comparable.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// Fills path only after the whole text has been accepted, so a failing call leaves it empty. For
// example "c:/Temp/../data." becomes the parts {"data"}; if the disk holds "Data", display is
// "C:\Data" and key is "c:\data".
bool Resolve(const char* windowsPath, SimPath& path) {
  path = SimPath{};
  if (!windowsPath || !*windowsPath) {
    os::SetLastError(os::kErrorPathNotFound);
    return false;
  }
  std::string text(windowsPath);
  // Measured on the text as given, so a long path is refused even if its ".." parts would shorten
  // it.
  if (text.size() >= os::kMaxPath) {
    os::SetLastError(os::kErrorFilenameTooLong);
    return false;
  }
  std::replace(text.begin(), text.end(), '/', '\\');
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (text.rfind("\\\\.\\", 0) == 0) {
    // Six characters is exactly the form \\.\C: with nothing behind it. Such a path gets no host
    // or hostParent, so callers test isVolume before they touch files.
    if (text.size() == 6 && isLetter(text[4]) && text[5] == ':') {
      path.isVolume = true;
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
  std::vector<std::string> parts;
  std::size_t at = 2;
  while (at < text.size()) {
    std::size_t end = text.find('\\', at);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(at, end - at);
    // Steps over the separator; after the last part this passes the end of the text and stops the
    // loop.
    at = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to drop, so "C:\..\a" is "C:\a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Windows drops trailing dots and spaces of a name.
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    // A name made only of dots and spaces, such as "...", is empty by now and is refused as well.
    if (part.empty() || std::any_of(part.begin(), part.end(), BadNameCharacter)) {
      os::SetLastError(os::kErrorInvalidName);
      return false;
    }
    parts.push_back(part);
  }
  // Clearing bit 0x20 makes an ASCII letter upper case, 'c' 0x63 to 'C' 0x43; it holds only
  // because isLetter has passed.
  const char letter = static_cast<char>(text[0] & ~0x20);
  path.host = Root() / std::string(1, letter);
  path.display.assign(1, letter);
  path.display += ':';
  for (const std::string& part : parts) {
    // Taken before the part is appended, so after the loop it is the folder of the last part. Each
    // part is matched inside the folder already found, which gives every existing level its
    // spelling on disk.
    path.hostParent = path.host;
    const std::filesystem::path name = Match(path.host, part);
    path.host /= name;
    path.display += '\\';
    path.display += name.string();
  }
  if (parts.empty()) {
    // A root is its own parent, and it alone keeps a trailing backslash in display and key.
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
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(path.host, ec))) return true;
  for (const std::string& marked : TheMachine().reparsePoints) {
    if (Lower(marked) == path.key) return true;
  }
  return false;
}

bool IsFolder(const SimPath& path) {
  std::error_code ec;
  return !path.isVolume && std::filesystem::is_directory(path.host, ec);
}

// Tells a missing name in an existing folder from a missing folder, as Windows does with its two
// codes.
std::uint32_t MissingError(const SimPath& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path.hostParent, ec) ? os::kErrorFileNotFound : os::kErrorPathNotFound;
}

bool MayChange(const SimPath& path) {
  const Machine& m = TheMachine();
  if (m.administrator) return true;
  for (const std::string& folder : m.protectedFolders) {
    const std::string key = Lower(folder);
    // The added backslash makes "c:\windows" cover "c:\windows\a" but not "c:\windows2".
    if (path.key == key || path.key.rfind(key + "\\", 0) == 0) {
      os::SetLastError(os::kErrorAccessDenied);
      return false;
    }
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = b;
    std::size_t n = 1;
    if (b >= 0xF0) {
      n = 4;
      cp = b & 0x07;
    } else if (b >= 0xE0) {
      n = 3;
      cp = b & 0x0F;
    } else if (b >= 0xC0) {
      n = 2;
      cp = b & 0x1F;
    }
    // A sequence cut off by the end of the text becomes '?' and uses up one byte, so the loop
    // below never reads past the end.
    if (n > 1 && i + n > text.size()) {
      n = 1;
      cp = '?';
    }
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    // Code points above the 16-bit range need a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
    // giving 0xD83D and 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    // A matching pair is joined and its second half skipped; a lone surrogate falls through to the
    // three-byte form.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// The first handle is 0x1004. Registry keys and tokens draw from this one counter, so a number
// handed out for one kind does not turn up as the other.
os::Handle NewHandle() {
  static os::Handle next = 0x1000;
  next += 4;
  return next;
}
}  // namespace os::sim::detail
