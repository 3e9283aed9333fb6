#pragma once
// PNG file fields (big-endian): the signature, the chunk frame and the image header.
#include <cstddef>
#include <cstdint>

namespace png {
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Chunk frame: length, type, data, CRC over type and data.
constexpr std::size_t kChunkLength = 0;  // u32, of the data only, at most 2^31 - 1
constexpr std::size_t kChunkType = 4;    // 4 letters; a lower-case first letter marks it optional
constexpr std::size_t kChunkData = 8;
constexpr std::size_t kChunkFrame = 12;  // length, type and CRC
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
// IHDR data.
constexpr std::size_t kWidth = 0;        // u32, not 0
constexpr std::size_t kHeight = 4;       // u32, not 0
constexpr std::size_t kBitDepth = 8;     // u8
constexpr std::size_t kColourType = 9;   // u8
constexpr std::size_t kCompression = 10; // u8, 0 = deflate
constexpr std::size_t kFilter = 11;      // u8, 0 = the five row filters
constexpr std::size_t kInterlace = 12;   // u8, 0 none, 1 Adam7
constexpr std::size_t kHeaderLength = 13;
// Colour types.
constexpr std::uint8_t kGrey = 0;
constexpr std::uint8_t kTruecolour = 2;
constexpr std::uint8_t kPalette = 3;
constexpr std::uint8_t kGreyAlpha = 4;
constexpr std::uint8_t kTruecolourAlpha = 6;
// Row filters: the first byte of every row.
constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterSub = 1;
constexpr std::uint8_t kFilterUp = 2;
constexpr std::uint8_t kFilterAverage = 3;
constexpr std::uint8_t kFilterPaeth = 4;
}  // namespace png
