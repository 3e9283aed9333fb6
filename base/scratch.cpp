#include "base/scratch.h"

#include <cstring>

#include "base/alloc.h"

namespace {
struct Scratch {
  void* block = nullptr;
  std::size_t capacity = 0;
};
// Never freed: they live as long as the process.
Scratch g8;
Scratch g16;

void* Take(Scratch& s, std::size_t size) {
  if (s.capacity < size) {
    FreeBlock(s.block);
    s.block = nullptr;
    s.capacity = 0;
    if (size >= kMaxBlockSize) return nullptr;
    const std::uint64_t grown = (static_cast<std::uint64_t>(size) / 256 + 1) * 256;
    s.block = AllocZeroed(grown);
    if (!s.block) return nullptr;
    s.capacity = static_cast<std::size_t>(grown);
    return s.block;
  }
  if (size) std::memset(s.block, 0, size);
  return s.block;
}
}  // namespace

char* ScratchText(std::size_t size) { return static_cast<char*>(Take(g8, size)); }

char16_t* ScratchTextW(std::size_t size) {
  if (size == 0) return nullptr;
  return static_cast<char16_t*>(Take(g16, size));
}

std::size_t ScratchTextCapacity() { return g8.capacity; }
std::size_t ScratchTextWCapacity() { return g16.capacity; }
