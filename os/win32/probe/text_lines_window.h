#pragma once
// A test window that draws lines of UTF-16 text, each in a font of its own character set,
// so that a screenshot shows whether every glyph of every language renders.
#include <cstdint>
#include <string>
#include <vector>

namespace os::win32 {
struct SampleLine {
  std::u16string text;
  std::uint8_t charset;  // GDI character set of the line's font
};

// Shows the lines until the file "done" appears in folder (a Windows path), after
// writing "ready" there once the window is painted: one line "left top width height"
// with the client area in screen pixels. Returns 0, or 2 when nobody finished it within
// a minute, 1 when the window could not be made.
int ShowTextLinesWindow(const std::vector<SampleLine>& lines, const std::string& folder);
}  // namespace os::win32
