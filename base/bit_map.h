#pragma once
// Bit maps addressed by 64-bit bit numbers: bit i is bit (i mod 8), least significant first,
// of byte i / 8. The map's extent is the span's: bits past its end read as 0 and are never
// written, since map sizes often derive from on-disk counts.
#include <cstdint>
#include <span>

bool TestBit(std::span<const std::uint8_t> map, std::uint64_t bit);
void SetBit(std::span<std::uint8_t> map, std::uint64_t bit);
// Sets bits first ... first + count - 1; answers the low 32 bits of the number of bits set
// (count itself unless the run reaches past the map).
std::uint32_t SetBitRun(std::span<std::uint8_t> map, std::uint64_t first, std::uint64_t count);
// Number of set bits in the whole map.
std::uint64_t CountBits(std::span<const std::uint8_t> map);
// bit 0 to 7; any other bit number leaves the byte unchanged / tests as 0.
std::uint8_t SetBitInByte(std::uint8_t byte, int bit);
bool TestBitInByte(std::uint8_t byte, int bit);
