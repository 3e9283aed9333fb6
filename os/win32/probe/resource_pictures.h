#pragma once
// The running program's own picture resources as Windows loads them, for the tests that
// check the resource scripts against the pictures they name.
#include <cstdint>

namespace os::win32 {
struct LoadedBitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
};

// The bitmap resource with that number, loaded as a DIB section; false when it does not load.
bool LoadBitmapResource(std::uint32_t id, LoadedBitmap& out);
// Whether the icon resource with that number gives an icon of size x size pixels.
bool LoadIconResource(std::uint32_t id, int size);
}  // namespace os::win32
