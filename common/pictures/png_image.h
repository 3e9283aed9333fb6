#pragma once
// Reader of the PNG pictures the programs keep in their "BINRES" resources: 8-bit grey,
// grey with alpha, truecolour, truecolour with alpha, and palette pictures (palette and grey
// also at 1, 2 and 4 bits), with their tRNS transparency, not interlaced. Every chunk's
// length and CRC is checked and the image data must inflate to exactly the rows the header
// promises: the bytes are treated as untrusted.
#include <cstdint>
#include <span>

#include "common/pictures/pixel_image.h"

PictureError ReadPng(std::span<const std::uint8_t> data, PixelImage& out);
