/*
 * Runs a system timer on a hidden window, made at the first Arm and kept until destruction.
 */
#include "ui/forms/timer.h"

namespace ui {
namespace {
constexpr std::uintptr_t kTimerId = 1;
}

TTimer::~TTimer() {
  if (window) os::DestroyWindow(window);
}

bool TTimer::Arm() {
  if (!window) window = os::CreateHiddenWindow(this);
  // An interval of 0 fails here, so SetInterval(0) disables a running timer and SetEnabled(true)
  // returns false. Setting the same id again replaces the earlier timer.
  return window && interval > 0 && os::SetTimer(window, kTimerId, interval);
}

void TTimer::SetInterval(std::uint32_t value) {
  interval = value;
  if (enabled && !Arm()) enabled = false;
}

bool TTimer::SetEnabled(bool value) {
  if (value == enabled) return true;
  if (value) {
    if (!Arm()) return false;
  } else if (window) {
    os::KillTimer(window, kTimerId);
  }
  enabled = value;
  return true;
}

void TTimer::HandleWindowMessage(os::WindowMessage& message) {
  if (message.message != os::kWmTimer || message.wParam != kTimerId) return;
  message.handled = true;
  // A tick already queued when the timer was disabled is dropped.
  if (enabled && onTimer) onTimer(this);
}
}  // namespace ui
