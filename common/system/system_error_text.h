#pragma once
// The system's text for a Windows or remote-access error number.
#include <cstdint>

#include "base/alloc.h"

// A new zero-terminated UTF-16 text, or none when the system has no text for the code.
BlockPtr<char16_t> GetSystemErrorText(std::uint32_t code);
