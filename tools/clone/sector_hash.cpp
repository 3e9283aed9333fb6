#include "tools/clone/sector_hash.h"

#include <cstring>

namespace {
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

constexpr std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

std::uint64_t Word(const std::uint8_t* p) {
  // Host order: the value never leaves this run.
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Spreads every input bit over the whole value, so that sums of values stay as
// unpredictable as the values themselves.
constexpr std::uint64_t Avalanche(std::uint64_t x) {
  x ^= x >> 33;
  x *= kPrime2;
  x ^= x >> 29;
  x *= kPrime3;
  x ^= x >> 32;
  return x;
}
}  // namespace

std::uint64_t SectorValue(std::uint64_t lba, const std::uint8_t* sector, std::size_t bytes) {
  // Four independent lanes: the multiplications of one word do not wait for the last.
  std::uint64_t lane[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
  for (std::size_t at = 0; at + 32 <= bytes; at += 32) {
    for (int i = 0; i < 4; ++i) lane[i] = Rotl(lane[i] + Word(sector + at + 8 * i) * kPrime2, 31) * kPrime1;
  }
  std::uint64_t h = Rotl(lane[0], 1) + Rotl(lane[1], 7) + Rotl(lane[2], 12) + Rotl(lane[3], 18);
  h ^= Avalanche(lba * kPrime3 + bytes);
  return Avalanche(h);
}

std::uint64_t SectorsValue(std::uint64_t lba, const std::uint8_t* sectors, std::uint64_t count, std::size_t sectorBytes) {
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < count; ++i) sum += SectorValue(lba + i, sectors + i * sectorBytes, sectorBytes);
  return sum;
}
