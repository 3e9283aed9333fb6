#include "ui/forms/application.h"

#include <algorithm>

#include "ui/forms/control.h"
#include "ui/forms/form.h"
#include "ui/forms/hint_window.h"
#include "ui/forms/image_source.h"
#include "ui/forms/timer.h"

namespace ui {
namespace {
// Where a hint shows below the pointer: under the arrow's height.
constexpr int kHintBelowCursor = 20;
}  // namespace

TApplication& Application() {
  static TApplication application;
  return application;
}

TApplication::TApplication() = default;

TApplication::~TApplication() { Finalize(); }

bool TApplication::Initialize(std::u16string_view text) {
  Finalize();
  title = std::u16string(text);
  terminated = false;
  window = os::CreateNamedWindow(this, kApplicationWindowClass, title);
  return window != 0;
}

void TApplication::Finalize() {
  hintControl = nullptr;
  hintTimer.reset();
  hintWindow.reset();
  if (window) os::DestroyWindow(window);
  window = 0;
}

void TApplication::SetTitle(std::u16string_view text) {
  title = std::u16string(text);
  if (window) os::SetWindowTitle(window, title);
}

int TApplication::Run() {
  os::WindowMessage m;
  while (!terminated) {
    if (os::PeekQueuedMessage(m)) {
      if (m.message == os::kWmQuit) break;
      os::DispatchWindowMessage(m);
      continue;
    }
    if (onIdle) onIdle();
    if (!os::GetQueuedMessage(m)) break;
    os::DispatchWindowMessage(m);
  }
  terminated = true;
  return static_cast<int>(m.wParam);
}

void TApplication::ProcessMessages() {
  os::WindowMessage m;
  while (os::PeekQueuedMessage(m)) {
    if (m.message == os::kWmQuit) {
      terminated = true;
      return;
    }
    os::DispatchWindowMessage(m);
  }
}

void TApplication::Terminate() {
  terminated = true;
  os::PostQuitMessage(0);
}

void TApplication::Minimize() {
  CancelHint();
  if (mainForm) mainForm->Minimize();
}

void TApplication::Restore() {
  if (mainForm) mainForm->Restore();
}

clImageSource& TApplication::ImageSource() {
  if (imageSource) return *imageSource;
  if (!defaultSource) defaultSource = std::make_unique<clResourceImageSource>();
  return *defaultSource;
}

void TApplication::SetImageSource(clImageSource* source) { imageSource = source; }

void TApplication::AddForm(TForm* form) { forms.push_back(form); }

void TApplication::RemoveForm(TForm* form) {
  std::erase(forms, form);
  if (mainForm == form) mainForm = nullptr;
  if (activeForm == form) activeForm = nullptr;
  if (hintControl && hintControl->Parent() == form) CancelHint();
}

void TApplication::FormActivated(TForm* form, bool active) {
  if (active && form != hintWindow.get()) activeForm = form;
}

void TApplication::FormHidden(TForm* form) {
  if (activeForm == form) activeForm = (mainForm && mainForm != form && mainForm->Visible()) ? mainForm : nullptr;
  if (hintControl && hintControl->Parent() == form) CancelHint();
}

void TApplication::HotControlChanged(TControl* control) {
  CancelHint();
  if (!control || !control->showHint || control->hint.empty()) return;
  hintControl = control;
  if (!hintTimer) {
    hintTimer = std::make_unique<TTimer>();
    hintTimer->onTimer = [this](TTimer*) { ShowHintNow(); };
  }
  hintTimer->SetInterval(hintPause);
  hintTimer->SetEnabled(true);
}

void TApplication::ShowHintNow() {
  if (hintTimer) hintTimer->SetEnabled(false);
  if (!hintControl || !hintControl->Parent() || hintControl->Parent()->HotControl() != hintControl) return;
  if (!hintWindow) hintWindow = std::make_unique<THintWindow>();
  const os::Point at = os::GetCursorPosition();
  hintWindow->ActivateHint({at.x, at.y + kHintBelowCursor}, hintControl->hint);
}

void TApplication::CancelHint() {
  hintControl = nullptr;
  if (hintTimer) hintTimer->SetEnabled(false);
  if (hintWindow && hintWindow->Visible()) hintWindow->Hide();
}

void TApplication::ControlDestroyed(TControl* control) {
  if (hintControl == control) CancelHint();
}

void TApplication::HandleWindowMessage(os::WindowMessage& message) {
  if (onMessage) onMessage(message);
}
}  // namespace ui
