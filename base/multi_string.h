#pragma once
// UTF-16 multi-strings: zero-terminated entries, the list ended by an empty entry.
// A none list reads as empty.
#include <cstdint>

#include "base/alloc.h"

// Offset in units of the last entry equal to item ignoring case, or -1. end (may be none)
// receives the offset of the terminating empty entry.
std::int32_t FindInMultiString(const char16_t* list, const char16_t* item, std::int32_t* end);
// The list with item appended, in a new block (the old one is freed). A none or empty
// item, an item already present, or a failed allocation gives back the list unchanged.
BlockPtr<char16_t> AppendToMultiString(BlockPtr<char16_t> list, const char16_t* item);
