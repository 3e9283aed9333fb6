#include "base/bit_map.h"

#include <bit>
#include <cstring>

bool TestBit(std::span<const std::uint8_t> map, std::uint64_t bit) {
  const std::uint64_t at = bit / 8;
  return at < map.size() && TestBitInByte(map[static_cast<std::size_t>(at)], static_cast<int>(bit % 8));
}

void SetBit(std::span<std::uint8_t> map, std::uint64_t bit) {
  const std::uint64_t at = bit / 8;
  if (at < map.size()) map[static_cast<std::size_t>(at)] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

std::uint32_t SetBitRun(std::span<std::uint8_t> map, std::uint64_t first, std::uint64_t count) {
  const std::uint64_t limit = std::uint64_t{map.size()} * 8;
  if (first >= limit || count == 0) return 0;
  const std::uint64_t end = count > limit - first ? limit : first + count;
  std::uint64_t bit = first;
  // Whole bytes in the middle of a long run (cluster maps) are filled at once.
  for (; bit < end && bit % 8; ++bit) SetBit(map, bit);
  if (end - bit >= 8) {
    const std::uint64_t bytes = (end - bit) / 8;
    std::memset(map.data() + bit / 8, 0xFF, static_cast<std::size_t>(bytes));
    bit += bytes * 8;
  }
  for (; bit < end; ++bit) SetBit(map, bit);
  return static_cast<std::uint32_t>(end - first);
}

std::uint64_t CountBits(std::span<const std::uint8_t> map) {
  std::uint64_t total = 0;
  for (std::uint8_t byte : map) total += static_cast<std::uint64_t>(std::popcount(byte));
  return total;
}

std::uint8_t SetBitInByte(std::uint8_t byte, int bit) {
  if (bit < 0 || bit > 7) return byte;
  return static_cast<std::uint8_t>(byte | (1u << bit));
}

bool TestBitInByte(std::uint8_t byte, int bit) { return bit >= 0 && bit <= 7 && ((byte >> bit) & 1); }
