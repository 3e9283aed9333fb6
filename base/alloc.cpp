#include "base/alloc.h"

#include <cstdlib>

void* AllocZeroed(std::uint64_t size) {
  if (size == 0 || size > kMaxBlockSize) return nullptr;
  return std::calloc(1, static_cast<std::size_t>(size));
}

void FreeBlock(void* block) { std::free(block); }
