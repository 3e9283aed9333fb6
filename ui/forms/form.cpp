#include "ui/forms/form.h"

#include <algorithm>

#include "ui/forms/application.h"

namespace ui {
TForm::TForm(const FormOptions& options) : border(options.border), stayOnTop(options.stayOnTop) {
  font.height = 11;
  Application().AddForm(this);
  os::FormStyle style;
  style.border = options.border;
  style.topmost = options.stayOnTop;
  style.toolWindow = options.toolWindow;
  style.owner = options.owner ? options.owner->Handle() : 0;
  window = os::CreateFormWindow(this, style, u"", bounds);
  if (window) {
    bounds = os::GetWindowBounds(window);
    client = os::GetClientSize(window);
  }
}

TForm::~TForm() {
  destroying = true;
  if (IsModal() && modalResult == mrNone) modalResult = mrCancel;
  // Controls shown here but owned elsewhere outlive the form.
  while (!controls.empty()) controls.back()->SetParent(nullptr);
  while (!owned.empty()) delete owned.back();
  if (window) {
    const os::Handle w = window;
    window = 0;
    os::DestroyWindow(w);
  }
  Application().RemoveForm(this);
}

void TForm::SetStayOnTop(bool value) {
  stayOnTop = value;
  if (window) os::SetWindowTopmost(window, value);
}

void TForm::SetCaption(std::u16string_view text) {
  caption = std::u16string(text);
  if (window) os::SetWindowTitle(window, caption);
}

void TForm::ClampToMinimum(int& width, int& height) const {
  width = std::max(width, minWidth);
  height = std::max(height, minHeight);
}

void TForm::SetBounds(int left, int top, int width, int height) {
  ClampToMinimum(width, height);
  if (!window) {
    bounds = os::RectOf(left, top, width, height);
    return;
  }
  os::SetWindowBounds(window, os::RectOf(left, top, width, height));
  bounds = os::GetWindowBounds(window);
  ClientChanged(os::GetClientSize(window));
}

void TForm::SetClientSize(int width, int height) {
  const int frameW = bounds.Width() - client.width;
  const int frameH = bounds.Height() - client.height;
  SetBounds(bounds.left, bounds.top, width + frameW, height + frameH);
}

void TForm::SetMinSize(int width, int height) {
  minWidth = width;
  minHeight = height;
  if (window) os::SetWindowMinTrackSize(window, {minWidth, minHeight});
  if (bounds.Width() < minWidth || bounds.Height() < minHeight) SetBounds(Left(), Top(), Width(), Height());
}

void TForm::SetColor(os::Color value) {
  color = value;
  Invalidate();
}

void TForm::SetFont(const TFont& value) {
  font = value;
  for (TControl* c : std::vector<TControl*>(controls)) c->ParentFontChanged(font);
  Invalidate();
}

void TForm::SetFontCharset(std::uint8_t charset) {
  TFont f = font;
  f.charset = charset;
  SetFont(f);
}

void TForm::SetFontColor(os::Color value) {
  TFont f = font;
  f.color = value;
  SetFont(f);
}

void TForm::Show() {
  if (!window) return;
  const bool was = visible;
  visible = true;
  os::ShowFormWindow(window, os::ShowMode::kShow);
  os::SetForegroundWindow(window);
  Invalidate();
  if (!was && onShow) onShow(this);
}

void TForm::ShowInactive() {
  if (!window) return;
  visible = true;
  os::ShowFormWindow(window, os::ShowMode::kShowNoActivate);
  Invalidate();
}

void TForm::Hide() {
  if (!window || !visible) return;
  visible = false;
  SetHot(nullptr);
  os::ShowFormWindow(window, os::ShowMode::kHide);
  Application().FormHidden(this);
  if (onHide) onHide(this);
}

void TForm::Minimize() {
  if (window) os::ShowFormWindow(window, os::ShowMode::kMinimize);
}

void TForm::Restore() {
  if (!window) return;
  visible = true;
  os::ShowFormWindow(window, os::ShowMode::kRestore);
}

bool TForm::Minimized() const { return window && os::IsWindowMinimized(window); }

void TForm::Close() {
  if (onCloseQuery && !onCloseQuery(this)) return;
  if (modal) {
    if (modalResult == mrNone) modalResult = mrCancel;
    return;
  }
  Hide();
}

int TForm::ShowModal() {
  if (!window || modal) return mrCancel;
  modalResult = mrNone;
  TApplication& app = Application();
  TForm* before = app.ActiveForm();
  std::vector<TForm*> disabled;
  for (TForm* f : app.Forms()) {
    if (f == this || !f->Visible() || !f->Enabled()) continue;
    f->SetEnabled(false);
    disabled.push_back(f);
  }
  modal = true;
  Show();
  while (modalResult == mrNone && visible && !destroying) {
    os::WindowMessage m;
    if (!os::GetQueuedMessage(m)) {
      // A quit meant for the outer loop is passed on; the modal form ends unanswered.
      if (m.message == os::kWmQuit) os::PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    os::DispatchWindowMessage(m);
  }
  if (modalResult == mrNone) modalResult = mrCancel;
  modal = false;
  const int result = modalResult;
  for (TForm* f : app.Forms())
    if (std::find(disabled.begin(), disabled.end(), f) != disabled.end()) f->SetEnabled(true);
  Hide();
  if (before && before != this && before->Visible()) before->BringToFront();
  return result;
}

void TForm::BringToFront() {
  if (window) os::SetForegroundWindow(window);
}

void TForm::SetEnabled(bool value) {
  enabled = value;
  if (window) os::EnableWindowInput(window, value);
}

void TForm::CentreOnScreen() {
  const os::Rect area = os::GetWorkArea();
  SetBounds(area.left + (area.Width() - Width()) / 2, area.top + (area.Height() - Height()) / 2, Width(), Height());
}

void TForm::CentreOver(const TForm& other) {
  SetBounds((other.Width() - Width()) / 2 + other.Left(), (other.Height() - Height()) / 2 + other.Top(), Width(),
            Height());
}

void TForm::RemoveCaption() {
  if (!window) return;
  os::RemoveWindowCaption(window);
  bounds = os::GetWindowBounds(window);
  ClientChanged(os::GetClientSize(window));
  SetBounds(Left(), Top(), client.width, client.height);
}

TControl* TForm::ControlAt(int x, int y) const {
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    TControl* c = *it;
    if (c->Visible() && c->Enabled() && !c->IsWindowed() && c->BoundsRect().Contains({x, y})) return c;
  }
  return nullptr;
}

void TForm::Invalidate() {
  if (window) os::InvalidateWindow(window);
}

void TForm::AddOwned(TControl* control) { owned.push_back(control); }
void TForm::RemoveOwned(TControl* control) { std::erase(owned, control); }

void TForm::InsertControl(TControl* control) {
  std::erase(controls, control);
  controls.push_back(control);
  Invalidate();
}

void TForm::RemoveControl(TControl* control) {
  std::erase(controls, control);
  if (hot == control) hot = nullptr;
  if (pressed == control) {
    pressed = nullptr;
    if (window && os::GetMouseCapture() == window) os::ReleaseMouseCapture();
  }
  Invalidate();
}

void TForm::MoveControl(TControl* control, bool toFront) {
  auto it = std::find(controls.begin(), controls.end(), control);
  if (it == controls.end()) return;
  controls.erase(it);
  if (toFront)
    controls.push_back(control);
  else
    controls.insert(controls.begin(), control);
  Invalidate();
}

void TForm::ClientChanged(os::Size now) {
  const int dw = now.width - client.width;
  const int dh = now.height - client.height;
  client = now;
  if (dw == 0 && dh == 0) return;
  for (TControl* c : std::vector<TControl*>(controls)) c->ApplyAnchors(dw, dh);
  Resized();
  if (onResize) onResize(this);
  Invalidate();
}

void TForm::PaintWindow(os::clCanvas& canvas, const os::Rect& dirty) {
  const os::Rect all{0, 0, client.width, client.height};
  canvas.FillRect(all, color);
  for (TControl* c : controls) {
    if (!c->Visible() || c->IsWindowed() || !c->BoundsRect().Intersects(dirty)) continue;
    // A graphic control never draws outside its own rectangle.
    canvas.SetClip(c->BoundsRect());
    c->Paint(canvas);
  }
  canvas.SetClip(all);
}

void TForm::SetHot(TControl* control) {
  if (hot == control) return;
  TControl* old = hot;
  hot = control;
  if (old) old->MouseLeave();
  // The leave handler may have changed what is hot.
  if (hot == control && control) control->MouseEnter();
  if (window) os::SetWindowCursor(window, hot ? hot->Cursor() : os::CursorShape::kArrow);
  Application().HotControlChanged(hot);
}

void TForm::MouseMessage(os::WindowMessage& message) {
  const int x = os::PointX(message.lParam);
  const int y = os::PointY(message.lParam);
  const ShiftState shift = message.wParam;
  message.handled = true;
  switch (message.message) {
    case os::kWmMouseMove: {
      if (!pressed) {
        SetHot(ControlAt(x, y));
        if (hot) os::TrackMouseLeave(window);
      }
      if (TControl* target = pressed ? pressed : hot) target->MouseMove(shift, x - target->Left(), y - target->Top());
      break;
    }
    case os::kWmLButtonDown:
    case os::kWmRButtonDown: {
      Application().CancelHint();
      SetHot(ControlAt(x, y));
      if (!hot) break;
      pressed = hot;
      pressedButton = message.message == os::kWmLButtonDown ? MouseButton::kLeft : MouseButton::kRight;
      os::SetMouseCapture(window);
      pressed->MouseDown(pressedButton, shift, x - pressed->Left(), y - pressed->Top());
      break;
    }
    case os::kWmLButtonUp:
    case os::kWmRButtonUp: {
      const MouseButton button = message.message == os::kWmLButtonUp ? MouseButton::kLeft : MouseButton::kRight;
      TControl* target = pressed;
      if (!target || button != pressedButton) break;
      pressed = nullptr;
      if (os::GetMouseCapture() == window) os::ReleaseMouseCapture();
      target->MouseUp(button, shift, x - target->Left(), y - target->Top());
      // The handler may have hidden or destroyed it: only a control still here is clicked.
      const bool stillHere = std::find(controls.begin(), controls.end(), target) != controls.end();
      if (stillHere && button == MouseButton::kLeft && target->Visible() && target->Enabled() &&
          target->BoundsRect().Contains({x, y}))
        target->Click();
      SetHot(ControlAt(x, y));
      break;
    }
    case os::kWmMouseLeave:
      if (!pressed) SetHot(nullptr);
      break;
    case os::kWmCaptureChanged:
      pressed = nullptr;
      break;
    default:
      message.handled = false;
  }
}

void TForm::KeyDown(os::WParam key, bool& handled) {
  if (onKeyDown) handled = onKeyDown(this, key);
}

void TForm::HandleWindowMessage(os::WindowMessage& message) {
  switch (message.message) {
    case os::kWmMouseMove:
    case os::kWmLButtonDown:
    case os::kWmLButtonUp:
    case os::kWmRButtonDown:
    case os::kWmRButtonUp:
    case os::kWmMouseLeave:
    case os::kWmCaptureChanged:
      MouseMessage(message);
      return;
    case os::kWmMove:
      if (window) bounds = os::GetWindowBounds(window);
      return;
    case os::kWmSize:
      if (window) {
        bounds = os::GetWindowBounds(window);
        ClientChanged(os::GetClientSize(window));
      }
      return;
    case os::kWmActivate: {
      const bool active = (message.wParam & 0xFFFF) != os::kWaInactive;
      Application().FormActivated(this, active);
      if (active && onActivate) onActivate(this);
      if (!active && onDeactivate) onDeactivate(this);
      return;
    }
    case os::kWmKeyDown: {
      bool handled = false;
      KeyDown(message.wParam, handled);
      message.handled = handled;
      return;
    }
    case os::kWmClose:
      Close();
      message.handled = true;
      return;
    case os::kWmCommand: {
      const auto from = static_cast<os::Handle>(message.lParam);
      const auto code = static_cast<std::uint32_t>((message.wParam >> 16) & 0xFFFF);
      for (TControl* c : std::vector<TControl*>(controls))
        if (c->HandleCommand(from, code)) {
          message.handled = true;
          return;
        }
      return;
    }
    default:
      return;
  }
}
}  // namespace ui
