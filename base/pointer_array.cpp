#include "base/pointer_array.h"

#include <cstring>

namespace {
constexpr std::uint32_t kGrowBy = 8;
// The index is answered as a signed 32-bit value.
constexpr std::uint32_t kMaxEntries = 0x7FFFFFF8;
}  // namespace

std::int32_t PushPointer(PointerArray& array, void* pointer) {
  if (!array.items || array.count >= array.capacity) {
    if (array.capacity >= kMaxEntries) return -1;
    const std::uint32_t grown = array.items ? array.capacity + kGrowBy : kGrowBy;
    auto items = AllocBlock<void*>(grown);
    if (!items) return -1;
    if (array.items && array.count) std::memcpy(items.get(), array.items.get(), array.count * sizeof(void*));
    if (!array.items) array.count = 0;
    array.items = std::move(items);
    array.capacity = grown;
  }
  array.items.get()[array.count] = pointer;
  return static_cast<std::int32_t>(array.count++);
}

void* PointerAt(const PointerArray& array, std::uint32_t index) {
  return array.items && index < array.count ? array.items.get()[index] : nullptr;
}

void ReleaseIfEmpty(PointerArray& array) {
  if (array.count) return;
  array.items.reset();
  array.capacity = 0;
}
