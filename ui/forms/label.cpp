/*
 * Keeps a text with its drawing settings, measures it and paints it. A change of caption, wrapping
 * or font runs AdjustBounds, which resizes the label under auto-size, and then invalidates; purely
 * visual settings just invalidate. Measuring and painting both start from TextFlags, so they agree
 * on wrapping and alignment.
 */
#include "ui/forms/label.h"

#include "ui/forms/form.h"

namespace ui {
namespace {
constexpr os::Color kGrayText = os::Rgb(0x80, 0x80, 0x80);
}

TLabel::TLabel(TForm* owner) : TControl(owner) {
  if (owner) color = owner->Color();
  bounds = os::RectOf(0, 0, 65, 13);
}

void TLabel::SetCaption(std::u16string_view text) {
  if (caption == text) return;
  caption = std::u16string(text);
  AdjustBounds();
  Invalidate();
}

void TLabel::SetAutoSize(bool value) {
  autoSize = value;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool value) {
  if (wordWrap == value) return;
  wordWrap = value;
  AdjustBounds();
  Invalidate();
}

void TLabel::SetTransparent(bool value) {
  transparent = value;
  Invalidate();
}

void TLabel::SetColor(os::Color value) {
  color = value;
  Invalidate();
}

void TLabel::SetAlignment(Alignment value) {
  alignment = value;
  Invalidate();
}

void TLabel::SetLayout(TextLayout value) {
  layout = value;
  Invalidate();
}

void TLabel::SetEndEllipsis(bool value) {
  endEllipsis = value;
  Invalidate();
}

void TLabel::FontChanged() {
  AdjustBounds();
  Invalidate();
}

std::uint32_t TLabel::TextFlags() const {
  std::uint32_t flags = os::kTextNoPrefix;
  if (alignment == Alignment::kCenter) flags |= os::kTextCenter;
  if (alignment == Alignment::kRight) flags |= os::kTextRight;
  if (wordWrap) flags |= os::kTextWordBreak;
  if (endEllipsis) flags |= os::kTextEndEllipsis;
  return flags;
}

os::Size TLabel::TextExtent() const {
  // An empty text still takes a line.
  const std::u16string_view text = caption.empty() ? std::u16string_view(u" ") : std::u16string_view(caption);
  // The ellipsis flag is masked out so that the whole text is measured; the current width is the
  // one it wraps at.
  return os::MeasureText(font.OsFont(), text, TextFlags() & ~os::kTextEndEllipsis, Width());
}

void TLabel::AdjustBounds() {
  if (!autoSize) return;
  const os::Size s = TextExtent();
  int left = Left();
  // Keeps the right edge in place: left 10 and width 65 with a new text width of 40 give left 35,
  // so the edge stays at 75.
  if (alignment == Alignment::kRight) left += Width() - s.width;
  SetBounds(left, Top(), s.width, s.height);
}

void TLabel::Paint(os::clCanvas& canvas) {
  if (!transparent) canvas.FillRect(bounds, color);
  os::Rect r = bounds;
  if (layout != TextLayout::kTop) {
    const int h = TextExtent().height;
    // A text taller than the label gives a negative offset: height 13 and text 26, centred, give
    // -6.
    const int offset = layout == TextLayout::kCenter ? (Height() - h) / 2 : Height() - h;
    r.top += offset;
  }
  canvas.DrawText(r, caption, font.OsFont(), enabled ? font.color : kGrayText, TextFlags());
}
}  // namespace ui
