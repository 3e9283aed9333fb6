#include "common/files/ini_file.h"

#include <cstring>

#include "os/file.h"
#include "os/profile.h"

namespace {
constexpr std::size_t kValueLimit = 1024;

bool IsFile(const char* path) {
  const std::uint32_t attributes = os::GetFileAttributesA(path);
  return attributes != os::kInvalidFileAttributes && !(attributes & os::kFileAttributeDirectory);
}

bool HasLineEnd(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }
}  // namespace

std::string ReadIniString(const char* file, const char* section, const char* key, const char* fallback) {
  const std::string defaultValue = fallback ? fallback : "";
  if (!file || !section || !key || !*key || !IsFile(file)) return defaultValue;
  return os::GetPrivateProfileStringA(section, key, defaultValue.c_str(), file, kValueLimit);
}

bool WriteIniString(const char* file, const char* section, const char* key, const char* value) {
  if (!file || !section || !*section || !key || !*key || !value) return false;
  if (HasLineEnd(section) || HasLineEnd(key) || HasLineEnd(value) || std::strpbrk(key, "=[]") ||
      std::strchr(section, ']'))
    return false;
  if (ReadIniString(file, section, key, "") == value) return true;
  return os::WritePrivateProfileStringA(section, key, value, file);
}
