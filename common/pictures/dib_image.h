#pragma once
// Reader of the DIBs that bitmap resources hold (no file header): 24 and 32 bits a pixel,
// uncompressed, either row order. A 32-bit DIB whose fourth bytes are all 0 is opaque, as
// Windows treats it.
#include <cstdint>
#include <span>

#include "common/pictures/pixel_image.h"

PictureError ReadDib(std::span<const std::uint8_t> data, PixelImage& out);

// The image of one icon-file entry: a DIB of twice the icon's height (colour rows, then
// the 1-bit AND mask rows); pixels the mask sets are transparent unless the image carries
// its own alpha.
PictureError ReadIconDib(std::span<const std::uint8_t> data, PixelImage& out);
