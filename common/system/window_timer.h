#pragma once
// A timer component: its own hidden window, an interval, enabled or not, and a handler
// run on the user-interface thread at every tick. Changing the interval or the handler
// of an enabled timer re-arms it from now.
#include <cstdint>
#include <functional>

#include "os/window.h"

class clWindowTimer : public os::clWindowProcedure {
public:
  using Handler = std::function<void()>;

  explicit clWindowTimer(std::uint32_t interval = 1000) : interval_(interval) {}
  ~clWindowTimer() override;
  clWindowTimer(const clWindowTimer&) = delete;
  clWindowTimer& operator=(const clWindowTimer&) = delete;

  // false when the timer's window cannot be made (the timer stays disabled).
  bool SetEnabled(bool enabled);
  void SetInterval(std::uint32_t interval);
  void SetHandler(Handler handler);
  bool Enabled() const { return enabled_; }
  std::uint32_t Interval() const { return interval_; }

  void HandleWindowMessage(os::WindowMessage& message) override;

private:
  void Arm();

  std::uint32_t interval_;
  bool enabled_ = false;
  Handler handler_;
  os::Handle window_ = 0;
};
