#include "uninstall/path_rules.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "base/path_format.h"

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
}  // namespace

bool EqualPathNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool IsBareFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || std::strchr("\\/:*?\"<>|", c)) return false;
  // Windows drops trailing dots and spaces, so "..." or ". " would name the folder itself.
  const char last = name.back();
  return last != '.' && last != ' ';
}

std::string NormalisePath(const std::string& path) {
  if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
      (path[2] != '\\' && path[2] != '/'))
    return {};
  std::vector<std::string> parts;
  std::string part;
  auto take = [&]() -> bool {
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
    return true;
  };
  for (std::size_t i = 3; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '\\' || c == '/') {
      if (!take()) return {};
    } else {
      part.push_back(c);
    }
  }
  if (!take()) return {};
  std::string out = path.substr(0, 2);
  for (const std::string& p : parts) out += "\\" + p;
  if (parts.empty()) out += "\\";
  return out;
}

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  const std::string p = NormalisePath(path);
  std::string f = NormalisePath(folder);
  if (p.empty() || f.empty()) return false;
  if (f.back() != '\\') f += '\\';
  return p.size() > f.size() && EqualPathNoCase(p.substr(0, f.size()), f);
}

std::string JoinInsideFolder(const std::string& folder, const std::string& name) {
  if (!IsBareFileName(name) || folder.empty()) return {};
  std::string path;
  if (!FormatPath(path, "%s\\%s", folder.c_str(), name.c_str())) return {};
  return IsInsideFolder(path, folder) ? path : std::string();
}
