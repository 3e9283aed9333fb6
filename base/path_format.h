#pragma once
// Bounded formatting of paths and other 8-bit texts: a result that would not fit its limit
// is refused, never cut or written past its buffer.
#include <cstdarg>
#include <cstddef>
#include <string>

// The longest path the ANSI functions of Windows take, terminator included.
inline constexpr std::size_t kPathLimit = 260;

// printf into out; false (out empty) when the result needs limit characters or more
// (room for the terminator is kept) or the format fails.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
bool FormatBounded(std::string& out, std::size_t limit, const char* format, ...);
bool FormatBoundedV(std::string& out, std::size_t limit, const char* format, std::va_list args);

// FormatBounded with kPathLimit.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
bool FormatPath(std::string& out, const char* format, ...);

// The part of path before its last backslash; empty when there is none.
std::string ParentFolder(const std::string& path);
// The part after the last backslash (the whole path when there is none).
std::string LastPathPart(const std::string& path);
// Copies text into the 8-bit scratch buffer; none when the buffer cannot be had.
const char* ToScratch(const std::string& text);
