#include "common/pictures/dib_image.h"

#include "base/byte_order.h"
#include "common/pictures/dib_layout.h"

namespace {
struct DibShape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool topFirst = false;
  std::uint32_t bitCount = 0;
  std::size_t pixelsAt = 0;  // offset of the first colour row
  std::size_t stride = 0;    // bytes a colour row, padded to 4
};

PictureError ReadShape(std::span<const std::uint8_t> data, bool icon, DibShape& shape) {
  if (data.size() < dib::kMinHeaderSize) return PictureError::kTruncated;
  const std::uint32_t infoSize = le32(data, dib::kInfoSize);
  if (infoSize < dib::kMinHeaderSize) return PictureError::kBadSignature;
  if (infoSize > data.size()) return PictureError::kTruncated;
  const auto width = static_cast<std::int32_t>(le32(data, dib::kWidth));
  auto height = static_cast<std::int64_t>(static_cast<std::int32_t>(le32(data, dib::kHeight)));
  if (le16(data, dib::kPlanes) != 1) return PictureError::kBadData;
  shape.bitCount = le16(data, dib::kBitCount);
  const std::uint32_t compression = le32(data, dib::kCompression);
  if (shape.bitCount != 24 && shape.bitCount != 32) return PictureError::kUnsupported;
  std::size_t masks = 0;
  if (compression == dib::kBitFields && shape.bitCount == 32 && infoSize == dib::kMinHeaderSize) {
    masks = 12;
  } else if (compression != dib::kRgb) {
    return PictureError::kUnsupported;
  }
  shape.topFirst = height < 0;
  if (shape.topFirst) {
    if (icon) return PictureError::kBadData;
    height = -height;
  }
  if (icon) {
    if (height % 2 != 0) return PictureError::kBadData;
    height /= 2;
  }
  if (width <= 0 || height <= 0) return PictureError::kBadData;
  if (static_cast<std::uint32_t>(width) > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPicturePixels)
    return PictureError::kTooLarge;
  shape.width = static_cast<std::uint32_t>(width);
  shape.height = static_cast<std::uint32_t>(height);
  // 24- and 32-bit DIBs carry no palette unless one is counted; skip it when it is.
  const std::uint64_t palette = static_cast<std::uint64_t>(le32(data, dib::kColoursUsed)) * 4;
  const std::uint64_t pixelsAt = std::uint64_t{infoSize} + masks + palette;
  shape.stride = ((std::size_t{shape.width} * shape.bitCount + 31) / 32) * 4;
  if (pixelsAt + std::uint64_t{shape.stride} * shape.height > data.size()) return PictureError::kTruncated;
  shape.pixelsAt = static_cast<std::size_t>(pixelsAt);
  return PictureError::kNone;
}

// Colour rows into out, top first; answers whether any fourth byte was not 0.
bool ReadColours(std::span<const std::uint8_t> data, const DibShape& shape, PixelImage& out) {
  out.width = shape.width;
  out.height = shape.height;
  out.bgra.assign(std::size_t{shape.width} * shape.height * 4, 0);
  const std::size_t step = shape.bitCount / 8;
  bool anyAlpha = false;
  for (std::uint32_t y = 0; y < shape.height; ++y) {
    const std::uint32_t row = shape.topFirst ? y : shape.height - 1 - y;
    const std::uint8_t* src = data.data() + shape.pixelsAt + std::size_t{row} * shape.stride;
    std::uint8_t* dst = out.bgra.data() + std::size_t{y} * shape.width * 4;
    for (std::uint32_t x = 0; x < shape.width; ++x, src += step, dst += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = step == 4 ? src[3] : 0xFF;
      if (step == 4 && src[3] != 0) anyAlpha = true;
    }
  }
  return anyAlpha || step == 3;
}

void MakeOpaque(PixelImage& image) {
  for (std::size_t i = 3; i < image.bgra.size(); i += 4) image.bgra[i] = 0xFF;
}
}  // namespace

PictureError ReadDib(std::span<const std::uint8_t> data, PixelImage& out) {
  DibShape shape;
  if (PictureError e = ReadShape(data, false, shape); e != PictureError::kNone) return e;
  if (!ReadColours(data, shape, out)) MakeOpaque(out);
  return PictureError::kNone;
}

PictureError ReadIconDib(std::span<const std::uint8_t> data, PixelImage& out) {
  DibShape shape;
  if (PictureError e = ReadShape(data, true, shape); e != PictureError::kNone) return e;
  const std::size_t maskStride = ((std::size_t{shape.width} + 31) / 32) * 4;
  const std::size_t maskAt = shape.pixelsAt + shape.stride * shape.height;
  if (maskAt + maskStride * shape.height > data.size()) return PictureError::kTruncated;
  if (ReadColours(data, shape, out) && shape.bitCount == 32) return PictureError::kNone;
  for (std::uint32_t y = 0; y < shape.height; ++y) {
    const std::uint8_t* mask = data.data() + maskAt + std::size_t{shape.height - 1 - y} * maskStride;
    for (std::uint32_t x = 0; x < shape.width; ++x) {
      const bool clear = (mask[x / 8] & (0x80 >> (x % 8))) != 0;
      out.bgra[(std::size_t{y} * shape.width + x) * 4 + 3] = clear ? 0 : 0xFF;
    }
  }
  return PictureError::kNone;
}
