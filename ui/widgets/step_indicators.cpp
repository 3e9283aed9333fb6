#include "ui/widgets/step_indicators.h"

#include <string>

#include "ui/forms/application.h"

namespace {
constexpr int kGap = 8;
}

void clStepIndicators::PlaceVertically(int y) {
  for (Marker& m : markers) {
    m.shape->SetTop(y);
    m.number->SetTop(y);
    m.separator->SetTop(y + (m.shape->Height() - m.separator->Height()) / 2);
  }
}

void clStepIndicators::PlaceHorizontally(int x) {
  for (Marker& m : markers) {
    m.separator->SetLeft(x);
    const int square = x + m.separator->Width() + kGap;
    m.shape->SetLeft(square);
    m.number->SetLeft(square);
    x = m.shape->Left() + m.shape->Width() + kGap;
  }
}

void clStepIndicators::ShowStep(int k) {
  for (std::size_t i = 0; i < markers.size(); ++i) {
    Marker& m = markers[i];
    const bool active = k == static_cast<int>(i) + 1;
    const os::Color fill = active ? activeFill : inactiveFill;
    m.shape->SetBrushColor(fill);
    m.shape->SetPenColor(fill);
    m.number->SetFontColor(active ? activeFont : inactiveFont);
    m.separator->SetVisible(k != 0 && i != 0);
    m.shape->SetVisible(k != 0);
    m.number->SetVisible(k != 0);
  }
  ui::Application().ProcessMessages();
}

std::unique_ptr<clStepIndicators> CreateStepIndicators(ui::TForm* owner, int n, std::int32_t separatorId) {
  if (!owner || n < 0) return nullptr;
  auto row = std::make_unique<clStepIndicators>();
  row->count = n;
  for (int i = 0; i < n; ++i) {
    clStepIndicators::Marker m;
    m.separator = new TclResImage(owner);
    if (!m.separator->SetImage(separatorId)) return nullptr;
    m.separator->SetTransparent(true);
    m.separator->SetVisible(false);
    m.separator->SetParent(owner);
    m.shape = new TclCustomBox(owner);
    m.shape->SetShape(ui::ShapeKind::kRoundRect);
    m.shape->SetBounds(0, 0, kStepMarkerSize, kStepMarkerSize);
    m.shape->SetVisible(false);
    m.shape->SetParent(owner);
    m.number = new ui::TLabel(owner);
    m.number->SetAutoSize(false);
    m.number->SetBounds(0, 0, kStepMarkerSize, kStepMarkerSize);
    m.number->SetAlignment(ui::Alignment::kCenter);
    m.number->SetLayout(ui::TextLayout::kCenter);
    m.number->SetTransparent(true);
    ui::TFont font = owner->Font();
    font.bold = true;
    m.number->SetFont(font);
    std::u16string digits;
    for (char c : std::to_string(i + 1)) digits.push_back(static_cast<char16_t>(c));
    m.number->SetCaption(digits);
    m.number->SetVisible(false);
    m.number->SetParent(owner);
    row->markers.push_back(m);
  }
  return row;
}
