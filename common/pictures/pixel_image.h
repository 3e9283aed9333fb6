#pragma once
// A decoded picture as the readers of bitmap, icon and PNG data answer it.
#include <cstdint>
#include <vector>

// Rows top first, four bytes a pixel: blue, green, red, alpha (straight, not premultiplied),
// which is the byte order of a 32-bit Windows DIB. Invariant: bgra.size() == width * height * 4.
struct PixelImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bgra;
};

// Why a picture could not be read.
enum class PictureError {
  kNone = 0,
  kTruncated,     // a length or offset points past the data
  kBadSignature,  // not a picture of the expected format
  kBadChecksum,   // a stored CRC or Adler-32 does not match
  kUnsupported,   // a valid picture of a kind the reader does not decode
  kTooLarge,      // more pixels than kMaxPicturePixels
  kBadData,       // inconsistent fields or compressed data
};

// Pictures are resource data of this program, small: a larger one is refused before any
// buffer is made for it (64 MiB of pixels).
inline constexpr std::uint32_t kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxPicturePixels = 16u << 20;
