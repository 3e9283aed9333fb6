#include "base/arith.h"

std::uint32_t SwapBytes16(std::uint32_t value) {
  return (value & 0xFFFF0000u) | ((value & 0xFFu) << 8) | ((value >> 8) & 0xFFu);
}

std::uint32_t SwapBytes32(std::uint32_t value) {
  return (value << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
}

std::uint8_t ByteSum(const void* bytes, std::size_t count) {
  if (!bytes) return 0;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + p[i]);
  return sum;
}
