#include "base/text.h"

#include <cstring>

std::size_t TrimmedLength(const char* text) {
  if (!text) return 0;
  std::size_t len = std::strlen(text);
  while (len > 0 && text[len - 1] == ' ') --len;
  return len;
}

void SpacesToUnderscores(char* target, const char* source, std::size_t count) {
  if (!target || !source) return;
  for (std::size_t i = 0; i < count; ++i) target[i] = source[i] == ' ' ? '_' : source[i];
}

BlockPtr<char> DuplicateText(const char* text) {
  if (!text || !*text) return nullptr;
  const std::size_t len = std::strlen(text);
  auto copy = AllocBlock<char>(static_cast<std::uint64_t>(len) + 1);
  if (copy) std::memcpy(copy.get(), text, len);
  return copy;
}
