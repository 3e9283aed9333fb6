#pragma once
// UTF-8 for what leaves the program as bytes (terminal output, tool names, logs). An
// unpaired surrogate is written as its own three-byte sequence, so no unit is lost.
#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
