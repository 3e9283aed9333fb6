#pragma once
// A control's font: what GDI selects plus the colour the text is drawn in.
#include <cstdint>
#include <string>

#include "os/gui.h"

namespace ui {
struct TFont {
  std::u16string face = u"MS Sans Serif";
  int height = 13;  // character height in pixels
  bool bold = false;
  bool underline = false;
  std::uint8_t charset = 1;  // DEFAULT_CHARSET
  os::Color color = 0;

  os::Font OsFont() const { return os::Font{face, height, bold ? os::kFontBold : 400, charset, underline}; }
  bool operator==(const TFont&) const = default;
};

// Font sizes given in points, on this screen.
int PointsToPixels(int points);
}  // namespace ui
