#pragma once
// Reader of .ico files as the simulated machine's programs carry their icons.
#include <cstdint>
#include <span>

#include "common/pictures/pixel_image.h"

// The image of the entry that is size x size pixels; kUnsupported when there is none.
PictureError ReadIconFile(std::span<const std::uint8_t> data, std::uint32_t size, PixelImage& out);
