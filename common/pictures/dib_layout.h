#pragma once
// Device-independent bitmap fields (BITMAPINFOHEADER, little-endian), as a bitmap
// resource and the images of an icon file hold them.
#include <cstddef>
#include <cstdint>

namespace dib {
constexpr std::size_t kInfoSize = 0;     // u32, 40 or more (later header versions extend it)
constexpr std::size_t kWidth = 4;        // i32
constexpr std::size_t kHeight = 8;       // i32, negative for rows top first
constexpr std::size_t kPlanes = 12;      // u16, 1
constexpr std::size_t kBitCount = 14;    // u16
constexpr std::size_t kCompression = 16; // u32
constexpr std::size_t kColoursUsed = 32; // u32, palette entries (0 = all for the bit count)
constexpr std::size_t kMinHeaderSize = 40;
constexpr std::uint32_t kRgb = 0;        // BI_RGB
constexpr std::uint32_t kBitFields = 3;  // BI_BITFIELDS: three u32 masks follow a 40-byte header
}  // namespace dib

// Icon file directory (ICONDIR and its 16-byte entries, little-endian).
namespace ico {
constexpr std::size_t kReserved = 0;      // u16, 0
constexpr std::size_t kType = 2;          // u16, 1 for icons
constexpr std::size_t kCount = 4;         // u16
constexpr std::size_t kEntries = 6;       // first entry
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kEntryWidth = 0;    // u8, 0 = 256
constexpr std::size_t kEntryHeight = 1;   // u8, 0 = 256
constexpr std::size_t kEntryBytes = 8;    // u32, size of the image
constexpr std::size_t kEntryOffset = 12;  // u32, from the file's start
}  // namespace ico
