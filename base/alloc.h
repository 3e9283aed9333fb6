#pragma once
// The common allocator: every block comes zero-filled, and a block handed to a caller
// travels in a BlockPtr so that its release cannot be forgotten.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

// Larger requests are refused before they reach the system: the Windows build is a 32-bit
// process, and no block above this size could be indexed with its signed sizes anyway.
inline constexpr std::uint64_t kMaxBlockSize = 0x7FFFFFFF;

// A zero-filled block of exactly size bytes; none for 0, for sizes above kMaxBlockSize and
// when memory ran out.
void* AllocZeroed(std::uint64_t size);
// Ignores none.
void FreeBlock(void* block);

struct BlockDeleter {
  void operator()(void* block) const { FreeBlock(block); }
};
// An owned block from AllocZeroed.
template <class T>
using BlockPtr = std::unique_ptr<T, BlockDeleter>;

// AllocZeroed for count elements of T (trivial types only: the zeroed bytes are the value).
template <class T>
BlockPtr<T> AllocBlock(std::uint64_t count) {
  static_assert(std::is_trivially_copyable_v<T>, "blocks hold plain data only");
  if (count > kMaxBlockSize / sizeof(T)) return nullptr;
  return BlockPtr<T>(static_cast<T*>(AllocZeroed(count * sizeof(T))));
}
