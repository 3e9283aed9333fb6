#pragma once
// The device map's hidden window with its 100 ms timer. Device-change and resume
// messages ask for a refresh; the refresh runs at the tenth tick after the last of them,
// so a burst of messages (a dock brings several interfaces, disks and volumes) costs one
// refresh about a second after it ends. Ticks without a pending refresh run the idle
// handler. Both handlers run with the timer stopped, so a long one cannot re-enter.
#include <cstdint>
#include <functional>

#include "devices/map/device_change.h"
#include "os/window.h"

class TclWinMessage : public os::clWindowProcedure {
public:
  using Handler = std::function<void()>;
  using DeviceChangeHandler = std::function<void(const DeviceChange& change, DeviceChangeAction action)>;
  using MessageHook = std::function<void(os::WindowMessage& message)>;

  static constexpr std::uint32_t kTimerInterval = 100;  // ms
  static constexpr int kRefreshTicks = 10;
  static constexpr std::uintptr_t kTimerId = 1;

  TclWinMessage() = default;
  ~TclWinMessage() override;
  TclWinMessage(const TclWinMessage&) = delete;
  TclWinMessage& operator=(const TclWinMessage&) = delete;

  // Creates the hidden window and starts the timer; false when the window cannot be made.
  bool Start();
  // Stops the timer and destroys the window.
  void Stop();
  os::Handle GetHandle() const { return window_; }
  // The counter plus one, stored: private message numbers, the first being WM_USER+1.
  std::uint32_t NextMessageNumber();
  // Also restarts the count of ticks towards the refresh.
  void SetRefreshPending();

  void HandleWindowMessage(os::WindowMessage& message) override;

  Handler onRefresh;
  Handler onIdle;
  DeviceChangeHandler onDeviceChange;
  // Sees every message of the window (but the timer's own) before it is looked at.
  MessageHook onMessage;

  bool refreshPending = false;
  int tickCount = 0;
  std::uint32_t messageNumber = os::kWmUser;

private:
  void Tick();
  void HandleDeviceChange(const os::WindowMessage& message);
  // Runs the handler with the timer stopped; the timer restarts unless Stop came meanwhile.
  void RunWithTimerStopped(const Handler& handler);

  os::Handle window_ = 0;
};
