#include "ui/forms/control.h"

#include "ui/forms/application.h"
#include "ui/forms/form.h"

namespace ui {
int PointsToPixels(int points) { return (points * os::ScreenPixelsPerInch() + 36) / 72; }

TControl::TControl(TForm* owner) : owner(owner) {
  if (owner) {
    owner->AddOwned(this);
    font = owner->Font();
  }
}

TControl::~TControl() {
  Application().ControlDestroyed(this);
  if (parent) parent->RemoveControl(this);
  if (owner) owner->RemoveOwned(this);
}

void TControl::SetParent(TForm* form) {
  if (form == parent) return;
  if (parent) {
    Invalidate();
    parent->RemoveControl(this);
  }
  parent = form;
  if (parent) {
    parent->InsertControl(this);
    if (parentFont) {
      font = parent->Font();
      FontChanged();
    }
    Invalidate();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  const os::Rect now = os::RectOf(left, top, width < 0 ? 0 : width, height < 0 ? 0 : height);
  if (now == bounds) return;
  Invalidate();
  bounds = now;
  Invalidate();
}

void TControl::SetVisible(bool value) {
  if (visible == value) return;
  visible = value;
  if (parent) parent->Invalidate();
  if (!visible) Application().ControlDestroyed(this);
}

void TControl::SetEnabled(bool value) {
  if (enabled == value) return;
  enabled = value;
  Invalidate();
}

void TControl::SetCursor(os::CursorShape shape) {
  cursor = shape;
  // The pointer may rest on the control already.
  if (parent && parent->HotControl() == this && parent->HandleAllocated()) os::SetWindowCursor(parent->Handle(), shape);
}

void TControl::SetFont(const TFont& value) {
  parentFont = false;
  if (font == value) return;
  font = value;
  FontChanged();
}

void TControl::SetFontColor(os::Color color) {
  TFont f = font;
  f.color = color;
  SetFont(f);
}

void TControl::SetFontCharset(std::uint8_t charset) {
  TFont f = font;
  f.charset = charset;
  SetFont(f);
}

void TControl::SetParentFont(bool value) {
  parentFont = value;
  if (parentFont && parent) ParentFontChanged(parent->Font());
}

void TControl::ParentFontChanged(const TFont& parentsFont) {
  if (!parentFont || font == parentsFont) return;
  font = parentsFont;
  FontChanged();
}

void TControl::BringToFront() {
  if (parent) parent->MoveControl(this, true);
}

void TControl::SendToBack() {
  if (parent) parent->MoveControl(this, false);
}

void TControl::Invalidate() {
  if (parent && visible) parent->Invalidate();
}

void TControl::MouseDown(MouseButton button, ShiftState shift, int x, int y) {
  if (onMouseDown) onMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(ShiftState shift, int x, int y) {
  if (onMouseMove) onMouseMove(this, shift, x, y);
}

void TControl::MouseUp(MouseButton button, ShiftState shift, int x, int y) {
  if (onMouseUp) onMouseUp(this, button, shift, x, y);
}

void TControl::Click() {
  if (onClick) onClick(this);
}

void TControl::MouseEnter() {
  if (onMouseEnter) onMouseEnter(this);
}

void TControl::MouseLeave() {
  if (onMouseLeave) onMouseLeave(this);
}

void TControl::ApplyAnchors(int dw, int dh) {
  int left = bounds.left;
  int top = bounds.top;
  int width = bounds.Width();
  int height = bounds.Height();
  if (anchors & akRight) {
    if (anchors & akLeft)
      width += dw;
    else
      left += dw;
  } else if (!(anchors & akLeft)) {
    left += dw / 2;  // neither edge: the control keeps its place relative to the centre
  }
  if (anchors & akBottom) {
    if (anchors & akTop)
      height += dh;
    else
      top += dh;
  } else if (!(anchors & akTop)) {
    top += dh / 2;
  }
  SetBounds(left, top, width, height);
}
}  // namespace ui
