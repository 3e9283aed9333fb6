#pragma once
// A framework timer: onTimer every interval milliseconds while enabled, run from the
// message loop like every other message. Its own hidden window carries the ticks.
#include <cstdint>
#include <functional>

#include "os/window.h"

namespace ui {
class TTimer : public os::clWindowProcedure {
public:
  TTimer() = default;
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  std::uint32_t Interval() const { return interval; }
  // Re-arms a running timer with the new interval.
  void SetInterval(std::uint32_t value);
  bool Enabled() const { return enabled; }
  // false when the system refused the timer (it then stays disabled).
  bool SetEnabled(bool value);

  std::function<void(TTimer*)> onTimer;

  void HandleWindowMessage(os::WindowMessage& message) override;

private:
  bool Arm();
  os::Handle window = 0;
  std::uint32_t interval = 1000;
  bool enabled = false;
};
}  // namespace ui
