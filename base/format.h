#pragma once
// The number formats the user sees. Except FormatHexDump, they answer in the 8-bit scratch
// buffer (common/scratch.h) and give none when it cannot be had.
#include <cstdint>

#include "base/alloc.h"

// "0", plain bytes below 1024 (and from 2^63 on), else two decimals with K, M, G or T,
// computed in single precision: 1536 -> "1.50K", 1048575 -> "1024.00K".
const char* FormatSize(std::uint64_t bytes);
// "<first> / <second>".
const char* FormatSizePair(std::uint64_t first, std::uint64_t second);
// 150 -> "1.50", 10702 -> "1.07.02".
const char* FormatVersion(std::int32_t number);
// "hh:mm:ss" of whole seconds, clamped to 0 ... 86400 (NaN counts as 0).
const char* FormatDuration(float seconds);
// "%02X " for each byte; none when count is 0 or less.
BlockPtr<char> FormatHexDump(const std::uint8_t* bytes, std::int32_t count);
