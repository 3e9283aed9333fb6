#pragma once
// 8-bit text utilities (paths, device and settings texts).
#include <cstddef>

#include "base/alloc.h"

// Length without trailing spaces; 0 for none or an all-space text.
std::size_t TrimmedLength(const char* text);
// Copies exactly count characters, each space becoming '_'; writes no terminator.
void SpacesToUnderscores(char* target, const char* source, std::size_t count);
// A zero-terminated copy; none for none or an empty text.
BlockPtr<char> DuplicateText(const char* text);
