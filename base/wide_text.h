#pragma once
// UTF-16 text utilities. User-interface texts are UTF-16 (char16_t, never wchar_t: that is
// 4 bytes on Linux); paths and settings are 8-bit in the ANSI code page.
#include <cstddef>
#include <cstdint>

#include "base/alloc.h"

// Units before the terminator; 0 for none.
std::size_t TextLengthW(const char16_t* text);
// Lower-case partner for Latin (Basic, Latin-1, Extended-A), Greek and Cyrillic capitals;
// every other unit is its own.
char16_t FoldCaseW(char16_t unit);
// Equality ignoring case as FoldCaseW sees it; two nones are equal.
bool EqualNoCaseW(const char16_t* a, const char16_t* b);

// Copies source to target with "\n" and "\r" turned into LF and CR; every other unit,
// other backslashes included, is copied as it is. target needs room for the source and
// its terminator (the result is never longer) and is zero-terminated. Returns the units
// written without the terminator.
std::int32_t UnescapeText(const char16_t* source, char16_t* target);

// The ANSI code page is 1252 on every build. Units without a place in it become '?',
// a surrogate pair one '?'. none for a none text or when memory ran out.
BlockPtr<char> WideToAnsi(const char16_t* text);
// The reverse; none for a none text or when memory ran out.
BlockPtr<char16_t> AnsiToWide(const char* text);
