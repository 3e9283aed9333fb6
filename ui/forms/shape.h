#pragma once
// A rectangle or rounded rectangle with a pen and a brush.
#include "ui/forms/control.h"

namespace ui {
enum class ShapeKind { kRectangle, kRoundRect };

class TShape : public TControl {
public:
  explicit TShape(TForm* owner);

  ShapeKind kind = ShapeKind::kRectangle;
  void SetShape(ShapeKind value);
  os::Color PenColor() const { return penColor; }
  void SetPenColor(os::Color value);
  int PenWidth() const { return penWidth; }
  void SetPenWidth(int value);
  os::Color BrushColor() const { return brushColor; }
  void SetBrushColor(os::Color value);
  // false: the brush is clear, the inside is not painted.
  bool BrushSolid() const { return brushSolid; }
  void SetBrushSolid(bool value);

  void Paint(os::clCanvas& canvas) override;

private:
  os::Color penColor = 0;
  int penWidth = 1;
  os::Color brushColor = os::Rgb(0xFF, 0xFF, 0xFF);
  bool brushSolid = true;
};
}  // namespace ui
