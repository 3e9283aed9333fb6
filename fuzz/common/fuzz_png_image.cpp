// PNG bytes of any kind: the reader answers a code, and a picture it accepts has exactly
// the pixels its header names. Each input is read as it is and once more with every
// chunk's CRC made right, or nearly every mutation would stop at the first CRC.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "base/crc32.h"
#include "common/pictures/png_image.h"

namespace {
void Read(std::span<const std::uint8_t> bytes) {
  PixelImage image;
  if (ReadPng(bytes, image) != PictureError::kNone) return;
  if (image.width == 0 || image.height == 0 || image.width > kMaxPictureSide || image.height > kMaxPictureSide)
    __builtin_trap();
  if (image.bgra.size() != std::size_t{image.width} * image.height * 4) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read({data, size});
  std::vector<std::uint8_t> fixed(data, data + size);
  for (std::size_t pos = 8; pos + 12 <= fixed.size();) {
    const std::uint32_t length = be32(fixed, pos);
    if (length > fixed.size() - pos - 12) break;
    putBe32(fixed, pos + 8 + length, Crc32(fixed.data() + pos + 4, std::size_t{length} + 4));
    pos += 12 + std::size_t{length};
  }
  Read(fixed);
  return 0;
}
