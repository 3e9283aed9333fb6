#include "common/system/window_timer.h"

#include <utility>

namespace {
constexpr std::uintptr_t kTimerId = 1;
}  // namespace

clWindowTimer::~clWindowTimer() {
  if (window_) os::DestroyWindow(window_);
}

bool clWindowTimer::SetEnabled(bool enabled) {
  if (enabled && !window_) {
    window_ = os::CreateHiddenWindow(this);
    if (!window_) return false;
  }
  enabled_ = enabled;
  Arm();
  return true;
}

void clWindowTimer::SetInterval(std::uint32_t interval) {
  interval_ = interval;
  Arm();
}

void clWindowTimer::SetHandler(Handler handler) {
  handler_ = std::move(handler);
  Arm();
}

// Like the framework's timer, it runs only while enabled, with a non-zero interval and a
// handler.
void clWindowTimer::Arm() {
  if (!window_) return;
  os::KillTimer(window_, kTimerId);
  if (enabled_ && interval_ != 0 && handler_) os::SetTimer(window_, kTimerId, interval_);
}

void clWindowTimer::HandleWindowMessage(os::WindowMessage& message) {
  if (message.message != os::kWmTimer || message.wParam != kTimerId) return;
  message.handled = true;
  // A copy: the handler may replace itself.
  if (enabled_ && handler_) {
    const Handler handler = handler_;
    handler();
  }
}
