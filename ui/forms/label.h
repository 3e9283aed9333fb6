#pragma once
// A text on its form: Unicode, with alignment and vertical layout, word wrap or an
// ellipsis at the end when the text does not fit, auto-sized to its text, transparent or
// on its own background.
#include <string>

#include "ui/forms/control.h"

namespace ui {
enum class Alignment { kLeft, kCenter, kRight };
enum class TextLayout { kTop, kCenter, kBottom };

class TLabel : public TControl {
public:
  explicit TLabel(TForm* owner);

  const std::u16string& Caption() const { return caption; }
  void SetCaption(std::u16string_view text);
  bool AutoSize() const { return autoSize; }
  void SetAutoSize(bool value);
  bool WordWrap() const { return wordWrap; }
  void SetWordWrap(bool value);
  bool Transparent() const { return transparent; }
  void SetTransparent(bool value);
  os::Color Color() const { return color; }
  void SetColor(os::Color value);
  void SetAlignment(Alignment value);
  Alignment GetAlignment() const { return alignment; }
  void SetLayout(TextLayout value);
  bool EndEllipsis() const { return endEllipsis; }
  void SetEndEllipsis(bool value);

  // The text's extent as it would be drawn at the label's width.
  os::Size TextExtent() const;
  // With auto-size: the label takes its text's size (wrapped at its current width).
  void AdjustBounds();
  void Paint(os::clCanvas& canvas) override;

protected:
  void FontChanged() override;
  std::uint32_t TextFlags() const;

private:
  std::u16string caption;
  bool autoSize = true;
  bool wordWrap = false;
  bool transparent = false;
  bool endEllipsis = false;
  os::Color color = os::Rgb(0xF0, 0xF0, 0xF0);
  Alignment alignment = Alignment::kLeft;
  TextLayout layout = TextLayout::kTop;
};
}  // namespace ui
