#pragma once
// A top-level form: its window (made on first need), client area, colour and font, the
// controls it owns and the ones it shows in z-order, double-buffered painting, the mouse
// routed to the front-most control under the pointer, minimum size, centring, and modal
// or non-modal showing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/gui.h"
#include "ui/forms/control.h"
#include "ui/forms/font.h"

namespace ui {
// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

struct FormOptions {
  bool border = true;  // a sizing frame with a caption; false: no frame at all
  bool stayOnTop = false;
  bool toolWindow = false;  // no taskbar button
  TForm* owner = nullptr;   // an owned form stays above its owner
};

class TForm : public os::clFormProcedure {
public:
  // Makes the (hidden) window; HandleAllocated tells whether that worked.
  explicit TForm(const FormOptions& options = {});
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  os::Handle Handle() const { return window; }
  bool HandleAllocated() const { return window != 0; }
  bool HasBorder() const { return border; }
  // Stays above every window that is not topmost itself.
  void SetStayOnTop(bool value);

  const std::u16string& Caption() const { return caption; }
  void SetCaption(std::u16string_view text);

  // The outer rectangle on the screen.
  int Left() const { return bounds.left; }
  int Top() const { return bounds.top; }
  int Width() const { return bounds.Width(); }
  int Height() const { return bounds.Height(); }
  os::Rect BoundsRect() const { return bounds; }
  // Kept at least at the minimum size.
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  int ClientWidth() const { return client.width; }
  int ClientHeight() const { return client.height; }
  void SetClientWidth(int width) { SetClientSize(width, client.height); }
  void SetClientHeight(int height) { SetClientSize(client.width, height); }
  void SetClientSize(int width, int height);

  // Lower bounds of the outer width and height; 0 for none.
  int MinWidth() const { return minWidth; }
  int MinHeight() const { return minHeight; }
  void SetMinSize(int width, int height);

  os::Color Color() const { return color; }
  void SetColor(os::Color value);
  const TFont& Font() const { return font; }
  // Passed on to every control that takes its parent's font.
  void SetFont(const TFont& value);
  void SetFontCharset(std::uint8_t charset);
  void SetFontColor(os::Color value);

  bool Visible() const { return visible; }
  void Show();
  void Hide();
  // Shown without taking the activation (hint windows, non-modal notes).
  void ShowInactive();
  void SetVisible(bool value) { value ? Show() : Hide(); }
  void Minimize();
  void Restore();
  bool Minimized() const;
  // Asks onCloseQuery and closes: a modal form ends its loop with mrCancel unless a
  // result is set, any form hides.
  void Close();
  // Shows the form and runs the message loop until it is closed or a result is set; the
  // application's other forms take no input meanwhile. The result; mrCancel when it
  // could not show.
  int ShowModal();
  bool IsModal() const { return modal; }
  int modalResult = mrNone;
  void BringToFront();
  bool Enabled() const { return enabled; }
  void SetEnabled(bool value);

  void CentreOnScreen();
  // The form's centre over the other's (integer division), even partly off screen.
  void CentreOver(const TForm& other);

  // Removes the caption bar from the window and gives the outer rectangle the client size.
  void RemoveCaption();

  // Controls in z-order, back to front.
  const std::vector<TControl*>& Controls() const { return controls; }
  // The front-most visible, enabled, not windowed control under a client point; none.
  TControl* ControlAt(int x, int y) const;
  TControl* HotControl() const { return hot; }
  void Invalidate();

  std::function<void(TForm*)> onShow;
  std::function<void(TForm*)> onHide;
  std::function<void(TForm*)> onActivate;
  std::function<void(TForm*)> onDeactivate;
  std::function<void(TForm*)> onResize;
  // false keeps the form open.
  std::function<bool(TForm*)> onCloseQuery;
  // A key went down on the form; true when it was handled.
  std::function<bool(TForm*, os::WParam key)> onKeyDown;

  // Framework links: controls register as they are made, shown and destroyed.
  void AddOwned(TControl* control);
  void RemoveOwned(TControl* control);
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void MoveControl(TControl* control, bool toFront);

  void PaintWindow(os::clCanvas& canvas, const os::Rect& dirty) override;
  void HandleWindowMessage(os::WindowMessage& message) override;

protected:
  virtual void KeyDown(os::WParam key, bool& handled);
  virtual void Resized() {}

private:
  void ClampToMinimum(int& width, int& height) const;
  void ClientChanged(os::Size now);
  void SetHot(TControl* control);
  void MouseMessage(os::WindowMessage& message);

  os::Handle window = 0;
  bool border = true;
  bool stayOnTop = false;
  std::u16string caption;
  os::Rect bounds{0, 0, 320, 240};
  os::Size client{312, 213};
  int minWidth = 0;
  int minHeight = 0;
  os::Color color = os::Rgb(0xF0, 0xF0, 0xF0);
  TFont font;
  bool visible = false;
  bool enabled = true;
  bool modal = false;
  bool destroying = false;
  std::vector<TControl*> owned;
  std::vector<TControl*> controls;
  TControl* hot = nullptr;
  TControl* pressed = nullptr;
  MouseButton pressedButton = MouseButton::kLeft;
};
}  // namespace ui
