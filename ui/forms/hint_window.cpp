#include "ui/forms/hint_window.h"

#include <algorithm>

namespace ui {
namespace {
constexpr os::Color kHintBack = os::Rgb(0xFF, 0xFF, 0xE1);
constexpr int kPadX = 4;
constexpr int kPadY = 2;
constexpr int kMaxWidth = 300;
}  // namespace

THintWindow::THintWindow() : TForm(FormOptions{false, true, true, nullptr}) { SetColor(kHintBack); }

void THintWindow::ActivateHint(os::Point at, std::u16string_view value) {
  text = std::u16string(value);
  const os::Size s = os::MeasureText(Font().OsFont(), text, os::kTextWordBreak | os::kTextNoPrefix, kMaxWidth);
  const int w = s.width + 2 * kPadX + 2;
  const int h = s.height + 2 * kPadY + 2;
  const os::Rect area = os::GetWorkArea();
  const int left = std::max(area.left, std::min(at.x, area.right - w));
  const int top = std::max(area.top, std::min(at.y, area.bottom - h));
  SetBounds(left, top, w, h);
  ShowInactive();
}

void THintWindow::PaintWindow(os::clCanvas& canvas, const os::Rect& dirty) {
  const os::Rect all{0, 0, ClientWidth(), ClientHeight()};
  canvas.DrawShape(all, 0, 0, 1, true, kHintBack);
  const os::Rect inside{kPadX + 1, kPadY + 1, all.right - kPadX - 1, all.bottom - kPadY - 1};
  canvas.DrawText(inside, text, Font().OsFont(), Font().color, os::kTextWordBreak | os::kTextNoPrefix);
}
}  // namespace ui
