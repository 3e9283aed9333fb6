// Bitmap and icon resource bytes of any kind: the DIB and icon readers answer a code, and a
// picture they accept has exactly the pixels they report.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/pictures/dib_image.h"
#include "common/pictures/icon_file.h"

namespace {
void Check(PictureError e, const PixelImage& image) {
  if (e != PictureError::kNone) return;
  if (image.width == 0 || image.height == 0 || image.bgra.size() != std::size_t{image.width} * image.height * 4)
    __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  PixelImage image;
  Check(ReadDib(bytes, image), image);
  Check(ReadIconDib(bytes, image), image);
  for (std::uint32_t side : {16u, 32u, 48u, 256u}) {
    PixelImage icon;
    const PictureError e = ReadIconFile(bytes, side, icon);
    Check(e, icon);
    if (e == PictureError::kNone && (icon.width != side || icon.height != side)) __builtin_trap();
  }
  return 0;
}
