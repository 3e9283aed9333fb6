#pragma once
// Small arithmetic and checksum helpers; the CRC is in base/crc32.h.
#include <cstddef>
#include <cstdint>

// Rounding-up division: 0 for a = 0, else (a - 1) / b + 1. A divisor of 0 gives 0: it
// comes from unchecked geometry at worst, and answering 0 beats a crash. Inline, as the
// copy loops divide per chunk and per file.
constexpr std::uint64_t CeilDiv64(std::uint64_t a, std::uint64_t b) { return b == 0 ? 0 : a / b + (a % b != 0 ? 1 : 0); }
// a rounded up to a multiple of b, wrapping as unsigned arithmetic does; a divisor of 0
// gives 0.
constexpr std::uint64_t RoundUp64(std::uint64_t a, std::uint64_t b) { return b == 0 ? 0 : (a + b - 1) / b * b; }
// Exchanges the two low bytes and keeps the high 16 bits (big-endian SCSI fields).
std::uint32_t SwapBytes16(std::uint32_t value);
// Reverses all four bytes.
std::uint32_t SwapBytes32(std::uint32_t value);
// 8-bit wrapping sum; a valid SMART data block sums to 0.
std::uint8_t ByteSum(const void* bytes, std::size_t count);
