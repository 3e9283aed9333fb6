#pragma once
// A growable array of pointers, grown 8 entries at a time. A value-initialised record is an
// empty array; the pointers themselves are not owned.
#include <cstdint>

#include "base/alloc.h"

struct PointerArray {
  std::uint32_t capacity = 0;  // entries allocated; count <= capacity
  std::uint32_t count = 0;
  BlockPtr<void*> items;
};

// Stores pointer at index count and returns that index, or -1 when memory ran out.
std::int32_t PushPointer(PointerArray& array, void* pointer);
// Entry index, or none out of range.
void* PointerAt(const PointerArray& array, std::uint32_t index);
// Frees the items of an empty array; an array with entries is left as it is.
void ReleaseIfEmpty(PointerArray& array);
