#pragma once
// The non-windowed controls of the form framework: rectangles in their parent form's
// client area, painted by the form in z-order (back to front) and given the mouse when
// they are the front-most visible, enabled control under the pointer. A control belongs
// to its owner form, which destroys it; its parent (the form it shows on) may differ or
// be none.
#include <cstdint>
#include <functional>
#include <string>

#include "os/gui.h"
#include "ui/forms/font.h"

namespace ui {
class TForm;
class TControl;

// Anchors: which edges of the parent a control keeps its distance to when the parent's
// client area is resized.
using Anchors = std::uint8_t;
inline constexpr Anchors akLeft = 1;
inline constexpr Anchors akTop = 2;
inline constexpr Anchors akRight = 4;
inline constexpr Anchors akBottom = 8;
inline constexpr Anchors akAll = akLeft | akTop | akRight | akBottom;

enum class MouseButton { kLeft, kRight };
// The buttons and keys held during a mouse event (os::kMkLButton, ...).
using ShiftState = os::WParam;

using TNotifyEvent = std::function<void(TControl* sender)>;
using TMouseEvent = std::function<void(TControl* sender, MouseButton button, ShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TControl* sender, ShiftState shift, int x, int y)>;

class TControl {
public:
  // Registers with the owner, which destroys the control with itself; without an owner
  // the creator destroys it.
  explicit TControl(TForm* owner);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  TForm* Owner() const { return owner; }
  TForm* Parent() const { return parent; }
  // Shows the control on the form, in front of the form's other controls; none removes it.
  virtual void SetParent(TForm* form);

  int Left() const { return bounds.left; }
  int Top() const { return bounds.top; }
  int Width() const { return bounds.Width(); }
  int Height() const { return bounds.Height(); }
  os::Rect BoundsRect() const { return bounds; }
  virtual void SetBounds(int left, int top, int width, int height);

  // The uniform operations: composite widgets answer and forward them for all their
  // parts, so that their users treat them as one control.
  virtual int GetLeft() const { return Left(); }
  virtual int GetTop() const { return Top(); }
  virtual int GetWidth() const { return Width(); }
  virtual int GetHeight() const { return Height(); }
  virtual void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  virtual void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  virtual void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  virtual void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  virtual bool GetEnabled() const { return Enabled(); }

  Anchors GetAnchors() const { return anchors; }
  virtual void SetAnchors(Anchors value) { anchors = value; }
  bool Visible() const { return visible; }
  virtual void SetVisible(bool value);
  bool Enabled() const { return enabled; }
  virtual void SetEnabled(bool value);
  os::CursorShape Cursor() const { return cursor; }
  void SetCursor(os::CursorShape shape);

  const TFont& Font() const { return font; }
  // Any change of the font ends taking the parent's.
  virtual void SetFont(const TFont& value);
  void SetFontColor(os::Color color);
  void SetFontCharset(std::uint8_t charset);
  bool ParentFont() const { return parentFont; }
  void SetParentFont(bool value);
  // The parent's font changed (or the control got a parent) while it takes the parent's.
  void ParentFontChanged(const TFont& parentsFont);

  std::u16string hint;
  bool showHint = false;
  TNotifyEvent onClick;
  TMouseEvent onMouseDown;
  TMouseEvent onMouseUp;
  TMouseMoveEvent onMouseMove;
  TNotifyEvent onMouseEnter;
  TNotifyEvent onMouseLeave;

  // Front-most of the parent's controls, or the back-most.
  virtual void BringToFront();
  void SendToBack();
  // Asks the parent to paint the control again.
  void Invalidate();

  // Draws the control in the parent's client coordinates.
  virtual void Paint(os::clCanvas& canvas) {}
  // Windowed controls have a window of their own: the form neither paints them nor
  // gives them its mouse messages.
  virtual bool IsWindowed() const { return false; }

  // The form's mouse events, in the control's own coordinates.
  virtual void MouseDown(MouseButton button, ShiftState shift, int x, int y);
  virtual void MouseMove(ShiftState shift, int x, int y);
  virtual void MouseUp(MouseButton button, ShiftState shift, int x, int y);
  virtual void Click();
  virtual void MouseEnter();
  virtual void MouseLeave();

  // The parent's client area changed by (dw, dh): the anchors move and size the control.
  virtual void ApplyAnchors(int dw, int dh);
  // A notification (WM_COMMAND) from a window; true when it came from this control's own.
  virtual bool HandleCommand(os::Handle from, std::uint32_t code) { return false; }

protected:
  virtual void FontChanged() { Invalidate(); }
  TForm* owner = nullptr;
  TForm* parent = nullptr;
  os::Rect bounds;
  Anchors anchors = akLeft | akTop;
  bool visible = true;
  bool enabled = true;
  bool parentFont = true;
  TFont font;
  os::CursorShape cursor = os::CursorShape::kArrow;
};
}  // namespace ui
