#pragma once
// printf-like formatting of UTF-16 message texts into the UTF-16 scratch buffer.
#include <cstdarg>

// Conversions: %s (a const char16_t* text; none prints "(null)"), %c (a UTF-16 unit passed
// as int), %d and %i (int), %u, %x and %X (unsigned int), %%. Flags '-' and '0' and a
// decimal width are understood; any other sequence after '%' is copied as it stands.
// The result holds at most 1023 units and is always zero-terminated: longer results are
// cut. none for a none format or when the buffer cannot be had.
const char16_t* FormatMessageText(const char16_t* format, ...);
const char16_t* FormatMessageTextV(const char16_t* format, std::va_list args);
