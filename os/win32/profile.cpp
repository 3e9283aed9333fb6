/*
 * Reads and writes INI file values through the Windows profile functions, with the value returned
 * as a string.
 */
#include "os/profile.h"

#include <windows.h>

#include <vector>

namespace os {
std::string GetPrivateProfileStringA(const char* section, const char* key, const char* fallback, const char* file,
                                     std::size_t maxChars) {
  if (maxChars == 0 || maxChars > 65535) return {};
  std::vector<char> buffer(maxChars, 0);
  const DWORD length = ::GetPrivateProfileStringA(section, key, fallback ? fallback : "", buffer.data(),
                                                  static_cast<DWORD>(maxChars), file);
  // The length excludes the terminator. Using it keeps embedded nulls, which separate the names
  // Windows lists for a null section or key.
  return std::string(buffer.data(), length < maxChars ? length : maxChars - 1);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
  return ::WritePrivateProfileStringA(section, key, value, file) != 0;
}
}  // namespace os
