#pragma once
// Profile (".ini") files through the system's own functions, so that Windows and every
// other program agree on the format.
#include <cstddef>
#include <string>

namespace os {
// GetPrivateProfileStringA: the value of key in section of the file, or fallback when the
// file, the section or the key is missing. At most maxChars - 1 characters come back.
std::string GetPrivateProfileStringA(const char* section, const char* key, const char* fallback,
                                     const char* file, std::size_t maxChars);
// WritePrivateProfileStringA: creates the file and the section when needed.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file);
}  // namespace os
