#pragma once
// A report file written whole or not at all said to be.
#include <string>

// false with why when the file cannot be created or written whole.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string& why);
