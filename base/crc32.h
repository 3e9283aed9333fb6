#pragma once
#include <cstddef>
#include <cstdint>

// CRC-32 of IEEE 802.3 (reflected 0x04C11DB7, initial and final value 0xFFFFFFFF).
std::uint32_t Crc32(const void* bytes, std::size_t count);
// Continues a CRC over more bytes: Crc32Update(Crc32(a), b) == Crc32(a + b).
std::uint32_t Crc32Update(std::uint32_t crc, const void* bytes, std::size_t count);
