#include "common/pictures/png_image.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/byte_order.h"
#include "base/crc32.h"
#include "common/pictures/png_layout.h"

namespace {
struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t depth = 0;
  std::uint8_t colour = 0;
  std::size_t rowBytes = 0;    // of one row's samples, without its filter byte
  std::size_t pixelBytes = 0;  // the filters' distance back to "the same byte of the pixel before", at least 1
};

// Grey and palette samples may be smaller than a byte; 16-bit samples are not read.
PictureError ReadHeader(std::span<const std::uint8_t> d, Header& h) {
  h.width = be32(d, png::kWidth);
  h.height = be32(d, png::kHeight);
  h.depth = d[png::kBitDepth];
  h.colour = d[png::kColourType];
  if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFFF || h.height > 0x7FFFFFFF) return PictureError::kBadData;
  if (d[png::kCompression] != 0 || d[png::kFilter] != 0 || d[png::kInterlace] > 1) return PictureError::kBadData;
  unsigned channels = 0;
  bool depthValid = false;
  const unsigned depth = h.depth;
  switch (h.colour) {
    case png::kGrey:
      channels = 1;
      depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
      break;
    case png::kPalette:
      channels = 1;
      depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8;
      break;
    case png::kTruecolour:
      channels = 3;
      depthValid = depth == 8 || depth == 16;
      break;
    case png::kGreyAlpha:
      channels = 2;
      depthValid = depth == 8 || depth == 16;
      break;
    case png::kTruecolourAlpha:
      channels = 4;
      depthValid = depth == 8 || depth == 16;
      break;
    default:
      return PictureError::kBadData;
  }
  if (!depthValid) return PictureError::kBadData;
  if (depth == 16 || d[png::kInterlace] == 1) return PictureError::kUnsupported;
  if (h.width > kMaxPictureSide || h.height > kMaxPictureSide ||
      std::uint64_t{h.width} * h.height > kMaxPicturePixels)
    return PictureError::kTooLarge;
  h.rowBytes = (std::size_t{h.width} * channels * depth + 7) / 8;
  h.pixelBytes = depth < 8 ? 1 : channels * depth / 8;
  return PictureError::kNone;
}

// Inflates the image data as its chunks arrive, into a buffer of exactly the size the
// header gives: data that would run past it, or stop short of it, is refused.
class clPngInflater {
public:
  explicit clPngInflater(std::vector<std::uint8_t>& out) : out_(out) {
    stream_.next_out = out_.data();
    stream_.avail_out = static_cast<uInt>(out_.size());
    ready_ = inflateInit(&stream_) == Z_OK;
  }
  ~clPngInflater() {
    if (ready_) inflateEnd(&stream_);
  }
  clPngInflater(const clPngInflater&) = delete;
  clPngInflater& operator=(const clPngInflater&) = delete;

  PictureError Feed(std::span<const std::uint8_t> in) {
    if (!ready_) return PictureError::kTooLarge;
    if (in.empty()) return PictureError::kNone;
    if (ended_) return PictureError::kBadData;  // compressed data after the stream's end
    stream_.next_in = const_cast<Bytef*>(in.data());
    stream_.avail_in = static_cast<uInt>(in.size());
    while (stream_.avail_in > 0) {
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        ended_ = true;
        return stream_.avail_in == 0 ? PictureError::kNone : PictureError::kBadData;
      }
      if (result == Z_DATA_ERROR) {
        // zlib's one way of telling a wrong Adler-32 from broken data.
        const bool check = stream_.msg && std::strcmp(stream_.msg, "incorrect data check") == 0;
        return check ? PictureError::kBadChecksum : PictureError::kBadData;
      }
      if (result == Z_MEM_ERROR) return PictureError::kTooLarge;
      // No progress with input left: the rows are full and more is coming.
      if (result != Z_OK) return PictureError::kBadData;
    }
    return PictureError::kNone;
  }
  bool Complete() const { return ended_ && stream_.avail_out == 0; }

private:
  std::vector<std::uint8_t>& out_;
  z_stream stream_{};
  bool ready_ = false;
  bool ended_ = false;
};

std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Undoes the row filters in place; rows keep their filter bytes.
PictureError Unfilter(std::vector<std::uint8_t>& raw, const Header& h) {
  const std::size_t stride = h.rowBytes + 1;
  const std::size_t bpp = h.pixelBytes;
  for (std::uint32_t y = 0; y < h.height; ++y) {
    std::uint8_t* row = raw.data() + std::size_t{y} * stride;
    const std::uint8_t filter = row[0];
    std::uint8_t* cur = row + 1;
    const std::uint8_t* prev = y > 0 ? cur - stride : nullptr;
    for (std::size_t i = 0; i < h.rowBytes; ++i) {
      const int a = i >= bpp ? cur[i - bpp] : 0;
      const int b = prev ? prev[i] : 0;
      const int c = prev && i >= bpp ? prev[i - bpp] : 0;
      switch (filter) {
        case png::kFilterNone: break;
        case png::kFilterSub: cur[i] = static_cast<std::uint8_t>(cur[i] + a); break;
        case png::kFilterUp: cur[i] = static_cast<std::uint8_t>(cur[i] + b); break;
        case png::kFilterAverage: cur[i] = static_cast<std::uint8_t>(cur[i] + (a + b) / 2); break;
        case png::kFilterPaeth: cur[i] = static_cast<std::uint8_t>(cur[i] + Paeth(a, b, c)); break;
        default: return PictureError::kBadData;
      }
    }
  }
  return PictureError::kNone;
}

struct Transparency {
  std::array<std::uint8_t, 4 * 256> palette{};  // BGRA per entry
  std::size_t paletteEntries = 0;
  bool hasKey = false;
  std::uint16_t key[3] = {};  // grey, or red, green, blue, as stored
};

unsigned Sample(const std::uint8_t* row, std::uint32_t x, unsigned depth) {
  if (depth == 8) return row[x];
  const std::size_t bit = std::size_t{x} * depth;
  const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << depth) - 1);
}

PictureError Expand(const std::vector<std::uint8_t>& raw, const Header& h, const Transparency& t, PixelImage& out) {
  const std::size_t stride = h.rowBytes + 1;
  const unsigned maxSample = (1u << h.depth) - 1;
  for (std::uint32_t y = 0; y < h.height; ++y) {
    const std::uint8_t* row = raw.data() + std::size_t{y} * stride + 1;
    std::uint8_t* dst = out.bgra.data() + std::size_t{y} * h.width * 4;
    for (std::uint32_t x = 0; x < h.width; ++x, dst += 4) {
      switch (h.colour) {
        case png::kGrey: {
          const unsigned s = Sample(row, x, h.depth);
          const auto v = static_cast<std::uint8_t>(s * 255 / maxSample);
          dst[0] = dst[1] = dst[2] = v;
          dst[3] = t.hasKey && s == t.key[0] ? 0 : 0xFF;
          break;
        }
        case png::kPalette: {
          const unsigned index = Sample(row, x, h.depth);
          if (index >= t.paletteEntries) return PictureError::kBadData;
          std::memcpy(dst, &t.palette[index * 4], 4);
          break;
        }
        case png::kGreyAlpha:
          dst[0] = dst[1] = dst[2] = row[x * 2];
          dst[3] = row[x * 2 + 1];
          break;
        case png::kTruecolour: {
          const std::uint8_t* p = row + std::size_t{x} * 3;
          dst[0] = p[2];
          dst[1] = p[1];
          dst[2] = p[0];
          dst[3] = t.hasKey && p[0] == t.key[0] && p[1] == t.key[1] && p[2] == t.key[2] ? 0 : 0xFF;
          break;
        }
        default: {
          const std::uint8_t* p = row + std::size_t{x} * 4;
          dst[0] = p[2];
          dst[1] = p[1];
          dst[2] = p[0];
          dst[3] = p[3];
          break;
        }
      }
    }
  }
  return PictureError::kNone;
}

bool IsChunk(const std::uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

PictureError Decode(std::span<const std::uint8_t> data, PixelImage& out) {
  if (data.size() < sizeof png::kSignature) return PictureError::kTruncated;
  if (std::memcmp(data.data(), png::kSignature, sizeof png::kSignature) != 0) return PictureError::kBadSignature;
  Header h;
  Transparency t;
  std::vector<std::uint8_t> raw;
  std::unique_ptr<clPngInflater> inflater;
  bool seenPalette = false, seenTransparency = false, inData = false, dataEnded = false, seenEnd = false;
  std::size_t pos = sizeof png::kSignature;
  while (!seenEnd) {
    if (data.size() - pos < png::kChunkFrame) return PictureError::kTruncated;
    const std::uint32_t length = be32(data, pos + png::kChunkLength);
    if (length > png::kMaxChunkLength) return PictureError::kBadData;
    if (length > data.size() - pos - png::kChunkFrame) return PictureError::kTruncated;
    const std::uint8_t* type = data.data() + pos + png::kChunkType;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t c = type[i];
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return PictureError::kBadData;
    }
    if (be32(data, pos + png::kChunkData + length) != Crc32(type, std::size_t{length} + 4))
      return PictureError::kBadChecksum;
    const auto body = data.subspan(pos + png::kChunkData, length);
    const bool first = pos == sizeof png::kSignature;
    if (first != IsChunk(type, "IHDR")) return PictureError::kBadData;
    if (inData && !IsChunk(type, "IDAT")) {
      inData = false;
      dataEnded = true;
    }

    if (IsChunk(type, "IHDR")) {
      if (length != png::kHeaderLength) return PictureError::kBadData;
      if (PictureError e = ReadHeader(body, h); e != PictureError::kNone) return e;
    } else if (IsChunk(type, "PLTE")) {
      if (seenPalette || inData || dataEnded || seenTransparency) return PictureError::kBadData;
      if (length == 0 || length % 3 != 0 || length / 3 > 256) return PictureError::kBadData;
      if (h.colour == png::kGrey || h.colour == png::kGreyAlpha) return PictureError::kBadData;
      if (h.colour == png::kPalette && length / 3 > (1u << h.depth)) return PictureError::kBadData;
      seenPalette = true;
      // A palette beside truecolour only suggests colours for other screens.
      if (h.colour == png::kPalette) {
        t.paletteEntries = length / 3;
        for (std::size_t i = 0; i < t.paletteEntries; ++i) {
          t.palette[i * 4 + 0] = body[i * 3 + 2];
          t.palette[i * 4 + 1] = body[i * 3 + 1];
          t.palette[i * 4 + 2] = body[i * 3 + 0];
          t.palette[i * 4 + 3] = 0xFF;
        }
      }
    } else if (IsChunk(type, "tRNS")) {
      if (seenTransparency || inData || dataEnded) return PictureError::kBadData;
      seenTransparency = true;
      if (h.colour == png::kPalette) {
        if (!seenPalette || length > t.paletteEntries) return PictureError::kBadData;
        for (std::size_t i = 0; i < length; ++i) t.palette[i * 4 + 3] = body[i];
      } else if (h.colour == png::kGrey && length == 2) {
        t.hasKey = true;
        t.key[0] = be16(body, 0);
      } else if (h.colour == png::kTruecolour && length == 6) {
        t.hasKey = true;
        for (int i = 0; i < 3; ++i) t.key[i] = be16(body, 2 * static_cast<std::size_t>(i));
      } else {
        return PictureError::kBadData;
      }
    } else if (IsChunk(type, "IDAT")) {
      if (dataEnded) return PictureError::kBadData;
      if (h.colour == png::kPalette && !seenPalette) return PictureError::kBadData;
      if (!inflater) {
        raw.assign((std::size_t{h.rowBytes} + 1) * h.height, 0);
        inflater = std::make_unique<clPngInflater>(raw);
      }
      inData = true;
      if (PictureError e = inflater->Feed(body); e != PictureError::kNone) return e;
    } else if (IsChunk(type, "IEND")) {
      if (length != 0) return PictureError::kBadData;
      seenEnd = true;
    } else if (type[0] <= 'Z') {
      // A critical chunk this reader does not know changes how the picture reads.
      return PictureError::kUnsupported;
    }
    pos += png::kChunkFrame + length;
  }
  if (!inflater) return PictureError::kBadData;
  if (!inflater->Complete()) return PictureError::kTruncated;
  if (PictureError e = Unfilter(raw, h); e != PictureError::kNone) return e;
  PixelImage image;
  image.width = h.width;
  image.height = h.height;
  image.bgra.assign(std::size_t{h.width} * h.height * 4, 0);
  if (PictureError e = Expand(raw, h, t, image); e != PictureError::kNone) return e;
  out = std::move(image);
  return PictureError::kNone;
}
}  // namespace

PictureError ReadPng(std::span<const std::uint8_t> data, PixelImage& out) {
  try {
    return Decode(data, out);
  } catch (const std::bad_alloc&) {
    return PictureError::kTooLarge;
  }
}
