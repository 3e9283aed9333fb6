#include "base/multi_string.h"

#include <cstring>

#include "base/wide_text.h"

std::int32_t FindInMultiString(const char16_t* list, const char16_t* item, std::int32_t* end) {
  std::int32_t found = -1;
  std::int32_t at = 0;
  if (list) {
    while (list[at]) {
      const char16_t* entry = list + at;
      if (item && EqualNoCaseW(entry, item)) found = at;
      at += static_cast<std::int32_t>(TextLengthW(entry)) + 1;
    }
  }
  if (end) *end = at;
  return found;
}

BlockPtr<char16_t> AppendToMultiString(BlockPtr<char16_t> list, const char16_t* item) {
  // An empty item would read as the list's end and so could never be found again.
  if (!item || !*item) return list;
  std::int32_t end = 0;
  if (FindInMultiString(list.get(), item, &end) >= 0) return list;
  const std::size_t itemLen = TextLengthW(item);
  auto grown = AllocBlock<char16_t>(static_cast<std::uint64_t>(end) + itemLen + 2);
  if (!grown) return list;
  if (end) std::memcpy(grown.get(), list.get(), static_cast<std::size_t>(end) * sizeof(char16_t));
  std::memcpy(grown.get() + end, item, itemLen * sizeof(char16_t));
  // The block came zeroed: the item's terminator and the final empty entry are already there.
  return grown;
}
