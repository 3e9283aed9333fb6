#include "ui/forms/gauge.h"

#include <algorithm>

namespace ui {
TGauge::TGauge(TForm* owner) : TControl(owner) { bounds = os::RectOf(0, 0, 100, 100); }

void TGauge::SetRange(int minimum, int maximum) {
  minValue = minimum;
  maxValue = std::max(minimum, maximum);
  SetProgress(progress);
  Invalidate();
}

void TGauge::SetProgress(int value) {
  value = std::clamp(value, minValue, maxValue);
  if (value == progress) return;
  progress = value;
  Invalidate();
}

int TGauge::PercentDone() const {
  if (maxValue == minValue) return 0;
  return static_cast<int>(static_cast<long long>(progress - minValue) * 100 / (maxValue - minValue));
}

std::u16string TGauge::PercentText() const {
  std::u16string text;
  for (char c : std::to_string(PercentDone())) text.push_back(static_cast<char16_t>(c));
  text.push_back(u'%');
  return text;
}

void TGauge::SetForeColor(os::Color value) {
  foreColor = value;
  Invalidate();
}

void TGauge::SetBackColor(os::Color value) {
  backColor = value;
  Invalidate();
}

void TGauge::SetBorder(BorderStyle value) {
  border = value;
  Invalidate();
}

void TGauge::SetShowText(bool value) {
  showText = value;
  Invalidate();
}

void TGauge::Paint(os::clCanvas& canvas) {
  os::Rect inside = bounds;
  if (border == BorderStyle::kSingle) {
    canvas.DrawShape(bounds, 0, 0, 1, false, 0);
    inside = {bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1};
  }
  canvas.FillRect(inside, backColor);
  const int filled = static_cast<int>(static_cast<long long>(inside.Width()) * PercentDone() / 100);
  if (filled > 0) canvas.FillRect({inside.left, inside.top, inside.left + filled, inside.bottom}, foreColor);
  if (showText)
    canvas.DrawText(inside, PercentText(), font.OsFont(), font.color,
                    os::kTextCenter | os::kTextVCenter | os::kTextSingleLine | os::kTextNoPrefix);
}
}  // namespace ui
