#include "devices/map/win_message.h"

TclWinMessage::~TclWinMessage() { Stop(); }

bool TclWinMessage::Start() {
  if (window_) return true;
  window_ = os::CreateHiddenWindow(this);
  if (!window_) return false;
  os::SetTimer(window_, kTimerId, kTimerInterval);
  return true;
}

void TclWinMessage::Stop() {
  if (!window_) return;
  const os::Handle window = window_;
  window_ = 0;
  os::KillTimer(window, kTimerId);
  os::DestroyWindow(window);
}

std::uint32_t TclWinMessage::NextMessageNumber() { return ++messageNumber; }

void TclWinMessage::SetRefreshPending() {
  refreshPending = true;
  tickCount = 0;
}

void TclWinMessage::HandleWindowMessage(os::WindowMessage& message) {
  if (message.message == os::kWmTimer && message.wParam == kTimerId) {
    Tick();
    message.handled = true;
    message.result = 0;
    return;
  }
  if (onMessage) onMessage(message);
  switch (message.message) {
    case os::kWmDeviceChange:
      HandleDeviceChange(message);
      break;
    case os::kWmPowerBroadcast:
      if (message.wParam == os::kPbtApmResumeSuspend) SetRefreshPending();
      break;
    default:
      break;
  }
}

void TclWinMessage::HandleDeviceChange(const os::WindowMessage& message) {
  if (message.wParam == os::kDbtDevNodesChanged) {
    SetRefreshPending();
    return;
  }
  const DeviceChangeAction action = ActionOfDeviceEvent(message.wParam);
  if (action == DeviceChangeAction::None) return;
  SetRefreshPending();
  const DeviceChange change = ClassifyDeviceBroadcast(os::DeviceBroadcastBytes(message.lParam));
  if (change.Actionable() && onDeviceChange) onDeviceChange(change, action);
}

void TclWinMessage::Tick() {
  if (!refreshPending) {
    RunWithTimerStopped(onIdle);
    return;
  }
  if (++tickCount < kRefreshTicks) return;
  refreshPending = false;
  tickCount = 0;
  RunWithTimerStopped(onRefresh);
}

void TclWinMessage::RunWithTimerStopped(const Handler& handler) {
  if (!handler) return;
  const os::Handle window = window_;
  os::KillTimer(window, kTimerId);
  handler();
  if (window_ && window_ == window) os::SetTimer(window_, kTimerId, kTimerInterval);
}
