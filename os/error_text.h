#pragma once
// The system's own words for error numbers.
#include <cstdint>
#include <string>

namespace os {
// FormatMessageW from the system table, inserts ignored, in the user's default language.
bool FormatSystemMessageW(std::uint32_t code, std::u16string& text);
// RasGetErrorStringW for remote-access errors (600 to 801); false when it fails or is not bound.
bool RasGetErrorStringW(std::uint32_t code, std::u16string& text);
}  // namespace os
