// Profile files of the simulated machine, read and written the way the Windows profile
// functions do it: sections and keys ignoring case, blanks around keys and values dropped,
// one pair of surrounding quotes removed from a value, lines ended by CR LF.
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "os/file.h"
#include "os/profile.h"
#include "os/sim/sim_detail.h"

namespace {
using os::sim::detail::EqualNoCase;

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // Text of blanks alone has no first character to start from, and substr would throw on npos.
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Drops every CR, so files with CR LF and with plain LF read alike. Blank lines are kept, which
// lets the writer put them back: "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The section name of a "[name]" line, or false.
bool SectionName(const std::string& line, std::string& name) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  const std::size_t close = t.find(']');
  // The count is close - 1 because the copy starts behind the bracket. Without a closing bracket
  // the rest of the line is the name; "[ Main ] x" gives "Main".
  name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// The key and value of a "key=value" line, or false.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  // Only the first '=' separates, so "a=b=c" is key "a" with value "b=c".
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

bool ReadAll(const std::filesystem::path& host, std::string& text) {
  std::ifstream in(host, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}
}  // namespace

namespace os {
// Every failure, from a null section to an unreadable file, ends in the fallback, which is cut to
// length like a found value. The first matching key wins over later duplicates.
std::string GetPrivateProfileStringA(const char* section, const char* key, const char* fallback, const char* file,
                                     std::size_t maxChars) {
  std::string result = fallback ? fallback : "";
  sim::detail::SimPath p;
  std::string text;
  if (section && key && sim::detail::Resolve(file, p) && !p.isVolume && !sim::detail::IsFolder(p) &&
      ReadAll(p.host, text)) {
    bool inSection = false;
    for (const std::string& line : SplitLines(text)) {
      std::string name, k, v;
      if (SectionName(line, name)) {
        // Set anew at each header, so the search goes on into a later section of the same name if
        // the key was not in the first one.
        inSection = EqualNoCase(name, section);
      } else if (inSection && KeyValue(line, k, v) && EqualNoCase(k, key)) {
        // The length test keeps a value that is a single quote character from being taken as a
        // pair.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
          v = v.substr(1, v.size() - 2);
        result = v;
        break;
      }
    }
  }
  if (maxChars == 0) return {};
  // maxChars counts the terminating null as in the Windows call, so 8 leaves 7 characters. Zero is
  // handled before, since the unsigned subtraction would wrap.
  if (result.size() > maxChars - 1) result.resize(maxChars - 1);
  return result;
}

// Reads the whole file, edits its lines and writes it all back. A null key removes the section, a
// null value removes the key. The path, folder, attribute and permission checks come before the
// file is opened for writing, because opening truncates it.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
  sim::detail::SimPath p;
  if (!section || !sim::detail::Resolve(file, p)) return false;
  if (p.isVolume || sim::detail::IsFolder(p)) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(p.hostParent, ec)) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  const bool exists = sim::detail::Exists(p);
  if (exists && (sim::detail::StoredAttributes(p.key, false) & kFileAttributeReadOnly)) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  if (!sim::detail::MayChange(p)) return false;
  std::string text;
  if (exists) ReadAll(p.host, text);
  std::vector<std::string> lines = SplitLines(text);

  // Where the section starts and where its last line is.
  std::ptrdiff_t header = -1, last = -1, found = -1;
  // Only the first section with the name is edited. last stays on its last line that is not blank,
  // so a new key goes above the blank lines that separate sections: for "[a]", "x=1", "", "[b]"
  // header is 0, last is 1, and the new line lands at index 2.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string name, k, v;
    if (SectionName(lines[i], name)) {
      if (header >= 0) break;
      if (EqualNoCase(name, section)) header = last = static_cast<std::ptrdiff_t>(i);
    } else if (header >= 0) {
      if (!Trim(lines[i]).empty()) last = static_cast<std::ptrdiff_t>(i);
      if (key && found < 0 && KeyValue(lines[i], k, v) && EqualNoCase(k, key)) found = static_cast<std::ptrdiff_t>(i);
    }
  }
  if (!key) {
    // No key: the whole section goes.
    if (header >= 0) lines.erase(lines.begin() + header, lines.begin() + last + 1);
  } else if (!value) {
    if (found >= 0) lines.erase(lines.begin() + found);
  } else {
    std::string entry(key);
    entry += '=';
    entry += value;
    if (found >= 0) {
      // The whole line is replaced, so the key takes the caller's spelling and old blanks or
      // quotes vanish.
      lines[found] = entry;
    } else if (header >= 0) {
      lines.insert(lines.begin() + last + 1, entry);
    } else {
      std::string sectionLine("[");
      sectionLine += section;
      sectionLine += ']';
      lines.push_back(sectionLine);
      lines.push_back(entry);
    }
  }
  std::ostringstream out;
  // Untouched lines also get CR LF, so a file with plain LF is converted by its first write. The
  // stream is binary to keep the pair from being translated again.
  for (const std::string& line : lines) out << line << "\r\n";
  std::ofstream write(p.host, std::ios::binary | std::ios::trunc);
  write << out.str();
  // A failed open leaves the stream in a failed state, so this test covers that case too.
  if (!write) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  return true;
}
}  // namespace os
