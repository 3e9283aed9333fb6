#include "base/crc32.h"

#include <array>

namespace {
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
// Built at compile time: there is no allocation that could fail.
constexpr auto kTable = MakeTable();
}  // namespace

std::uint32_t Crc32Update(std::uint32_t crc, const void* bytes, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  std::uint32_t c = ~crc;
  for (std::size_t i = 0; i < count; ++i) c = kTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

std::uint32_t Crc32(const void* bytes, std::size_t count) { return Crc32Update(0, bytes, count); }
