#pragma once
// Profile (".ini") files through the system's profile functions.
#include <string>

// The value of key in section, or fallback when the key is empty, the file does not exist
// or the section or key is missing. Values longer than 1023 characters come back cut.
std::string ReadIniString(const char* file, const char* section, const char* key, const char* fallback);
// Writes the value unless it is already stored exactly so (then nothing is written). false
// when the file cannot be written, and for a section, key or value that would break the
// file's lines (line ends; brackets or '=' in the key).
bool WriteIniString(const char* file, const char* section, const char* key, const char* value);
