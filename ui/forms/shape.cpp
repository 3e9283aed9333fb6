/*
 * Draws a plain or rounded rectangle from stored pen and brush settings; each setter invalidates
 * so that the next paint shows the change.
 */
#include "ui/forms/shape.h"

#include <algorithm>

namespace ui {
TShape::TShape(TForm* owner) : TControl(owner) { bounds = os::RectOf(0, 0, 65, 65); }

void TShape::SetShape(ShapeKind value) {
  kind = value;
  Invalidate();
}

void TShape::SetPenColor(os::Color value) {
  penColor = value;
  Invalidate();
}

void TShape::SetPenWidth(int value) {
  penWidth = std::max(0, value);
  Invalidate();
}

void TShape::SetBrushColor(os::Color value) {
  brushColor = value;
  Invalidate();
}

void TShape::SetBrushSolid(bool value) {
  brushSolid = value;
  Invalidate();
}

// The division drops the remainder: a 65 by 40 rounded shape gets radius 5, a shorter side under 8
// gives 0.
void TShape::Paint(os::clCanvas& canvas) {
  // Rounded corners of an eighth of the shorter side.
  const int radius = kind == ShapeKind::kRoundRect ? std::min(Width(), Height()) / 8 : 0;
  canvas.DrawShape(bounds, radius, penColor, penWidth, brushSolid, brushColor);
}
}  // namespace ui
