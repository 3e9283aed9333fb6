/*
 * Runs the windows, message queue, timers and device notifications of the simulated machine on one
 * shared state with its own clock. Messages are posted to the queue or made from ready timers,
 * taken by TakeMessage, and handed to the window's procedure by Deliver; sends and broadcasts go
 * to Deliver directly. The clock moves in two places: AdvanceTime, when a test asks, and
 * GetQueuedMessage, when the program would otherwise wait. Handlers may call back into these
 * functions, so loops that deliver work from copied handles or look the state up afresh.
 */
#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "base/byte_order.h"
#include "os/device_broadcast.h"
#include "os/sim/sim_detail.h"
#include "os/sim/sim_windows.h"
#include "os/gui.h"
#include "os/window.h"

namespace os::sim {
namespace {
// BROADCAST_QUERY_DENY: a window's refusal of DBT_DEVICEQUERYREMOVE.
constexpr os::LResult kBroadcastQueryDeny = 0x424D5144;
constexpr int kMaxIdleCalls = 10000;

struct SimWindow {
  os::Handle handle = 0;
  // Not owned: the object must outlive the window, since messages are delivered through this
  // pointer.
  os::clWindowProcedure* procedure = nullptr;
};

struct SimTimer {
  os::Handle window = 0;
  std::uintptr_t id = 0;
  std::uint32_t interval = 0;
  std::uint64_t due = 0;
  bool ready = false;  // due and not yet taken from the queue
};

struct WindowState {
  std::vector<SimWindow> windows;  // in creation order
  std::deque<os::WindowMessage> queue;
  std::vector<SimTimer> timers;
  std::vector<DeviceNotification> notifications;
  std::uint64_t clock = 0;
  bool quit = false;
  int exitCode = 0;
  int idleCalls = 0;  // idle-hook calls since the queue last held something
  std::uint32_t notificationError = 0;
  // The records being delivered right now (nested sends stack up).
  std::vector<std::span<const std::uint8_t>> deliveries;
};

WindowState& State() {
  static WindowState state;
  return state;
}

SimWindow* FindWindow(os::Handle window) {
  for (SimWindow& w : State().windows)
    if (w.handle == window) return &w;
  return nullptr;
}

// Marking leaves the due time alone; TakeMessage sets the next one. A timer that is several
// intervals late is still marked once, so missed ticks merge into one message.
void MarkDueTimers() {
  WindowState& s = State();
  for (SimTimer& t : s.timers)
    if (t.due <= s.clock) t.ready = true;
}

// The queue first, then one WM_TIMER per ready timer, as Windows makes timer messages
// only when nothing else waits.
bool TakeMessage(os::WindowMessage& message) {
  WindowState& s = State();
  if (!s.queue.empty()) {
    s.idleCalls = 0;
    message = s.queue.front();
    s.queue.pop_front();
    return true;
  }
  // Windows makes WM_PAINT when nothing is queued, before the timers.
  if (detail::TakePaintMessage(message)) return true;
  for (SimTimer& t : s.timers) {
    if (!t.ready) continue;
    t.ready = false;
    // The next interval counts from now, not from the missed moment: a 100 ms timer due at 100 but
    // taken at 350 fires once and is next due at 450.
    t.due = s.clock + t.interval;
    message = os::WindowMessage{};
    message.window = t.window;
    message.message = os::kWmTimer;
    message.wParam = t.id;
    return true;
  }
  return false;
}

// Shared end of posted, sent and broadcast messages. A window that no longer exists answers 0, so
// callers may hold handles that an earlier handler destroyed.
os::LResult Deliver(os::Handle window, std::uint32_t number, os::WParam wParam, os::LParam lParam) {
  SimWindow* w = FindWindow(window);
  if (!w || !w->procedure) return 0;
  if (number == os::kWmPaint && detail::PaintGuiWindow(window, w->procedure)) return 0;
  os::WindowMessage message;
  message.window = window;
  message.message = number;
  message.wParam = wParam;
  message.lParam = lParam;
  w->procedure->HandleWindowMessage(message);
  if (message.handled) return message.result;
  // DefWindowProc grants device queries.
  return number == os::kWmDeviceChange ? os::kDeviceQueryGranted : 0;
}

// Records too short for a header, or of another device type, go to every window. An interface
// record needs a registration of this window with the same class or with the all-classes flag.
bool Receives(const os::Handle window, std::span<const std::uint8_t> record) {
  if (record.size() < os::dbt::kHeaderBytes || le32(record, os::dbt::kDeviceType) != os::dbt::kDevTypDeviceInterface)
    return true;
  // An interface record that ends before its name field reaches no window.
  if (record.size() < os::dbt::kName) return false;
  const os::Guid guid = FilterGuid(record);
  for (const DeviceNotification& n : State().notifications) {
    if (n.window != window) continue;
    if ((n.flags & os::dbt::kNotifyAllInterfaceClasses) || FilterGuid(n.filter) == guid) return true;
  }
  return false;
}
}  // namespace

namespace detail {
void ResetWindows() {
  // Assigning in place keeps references from State() valid while windows, timers, queue, clock and
  // forced error go back to their defaults; no WM_DESTROY is sent.
  State() = WindowState{};
  ResetGui();
}
}  // namespace detail

std::uint64_t MessageClock() { return State().clock; }

// Messages that handlers post during the loop are dispatched in the same run.
void RunPendingMessages() {
  MarkDueTimers();
  os::WindowMessage message;
  while (TakeMessage(message)) os::DispatchWindowMessage(message);
}

void AdvanceTime(std::uint32_t milliseconds) {
  WindowState& s = State();
  const std::uint64_t target = s.clock + milliseconds;
  // Goes from one due time to the next instead of straight to the target, so handlers see the
  // clock at their own moment. With timers of 30 and 50 ms started at 0, advancing by 100 stops at
  // 30, 50, 60, 90 and 100. It ends because a taken timer is re-armed at least 10 ms ahead.
  for (;;) {
    RunPendingMessages();
    std::optional<std::uint64_t> next;
    for (const SimTimer& t : s.timers)
      if (t.due <= target && (!next || t.due < *next)) next = t.due;
    if (!next) break;
    s.clock = std::max(s.clock, *next);
  }
  // A handler that waited inside may have taken the clock past the target already.
  s.clock = std::max(s.clock, target);
  RunPendingMessages();
}

bool BroadcastDeviceChange(os::WParam event, std::span<const std::uint8_t> record) {
  WindowState& s = State();
  // The receivers are chosen before any delivery, because a handler may create or destroy windows
  // and so change the list being walked.
  std::vector<os::Handle> targets;
  for (const SimWindow& w : s.windows)
    if (Receives(w.handle, record)) targets.push_back(w.handle);
  bool granted = true;
  // While the record is on this stack, DeviceBroadcastBytes can turn the lParam address back into
  // a span with its length; afterwards the address is no longer recognised.
  s.deliveries.push_back(record);
  const auto lParam = record.empty() ? os::LParam{0} : reinterpret_cast<os::LParam>(record.data());
  // A refusal does not stop the round: the remaining windows are still asked, and one refusal
  // makes the answer false.
  for (os::Handle window : targets)
    if (Deliver(window, os::kWmDeviceChange, event, lParam) == kBroadcastQueryDeny) granted = false;
  s.deliveries.pop_back();
  return granted;
}

bool BroadcastDeviceChange(os::WParam event) { return BroadcastDeviceChange(event, {}); }

// Uses copied handles for the same reason as the device broadcast; the windows' answers are
// ignored.
void BroadcastPower(os::WParam event) {
  std::vector<os::Handle> targets;
  for (const SimWindow& w : State().windows) targets.push_back(w.handle);
  for (os::Handle window : targets) Deliver(window, os::kWmPowerBroadcast, event, 0);
}

std::vector<DeviceNotification> DeviceNotifications() { return State().notifications; }
void FailDeviceNotifications(std::uint32_t error) { State().notificationError = error; }
std::size_t WindowCount() { return State().windows.size(); }
std::size_t TimerCount() { return State().timers.size(); }
std::size_t QueuedMessageCount() { return State().queue.size(); }
}  // namespace os::sim

namespace os {
using os::sim::State;

Handle CreateHiddenWindow(clWindowProcedure* procedure) {
  if (!procedure) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  const Handle handle = sim::detail::NewHandle();
  State().windows.push_back({handle, procedure});
  return handle;
}

bool DestroyWindow(Handle window) {
  // An unknown handle may still be a GUI control, which is kept outside this window list.
  if (!sim::FindWindow(window)) {
    if (sim::detail::ForgetGuiControl(window)) return true;
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  // WM_DESTROY goes out while the window is still listed, so its handler can use the handle.
  // Timers and queued messages are purged afterwards, which also catches those the handler added.
  // Device registrations stay listed until they are unregistered.
  sim::Deliver(window, kWmDestroy, 0, 0);
  sim::detail::ForgetGuiWindow(window);
  sim::WindowState& s = State();
  std::erase_if(s.windows, [&](const sim::SimWindow& w) { return w.handle == window; });
  std::erase_if(s.timers, [&](const sim::SimTimer& t) { return t.window == window; });
  std::erase_if(s.queue, [&](const WindowMessage& m) { return m.window == window; });
  return true;
}

bool PostWindowMessage(Handle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (!sim::FindWindow(window)) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  WindowMessage m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  State().queue.push_back(m);
  return true;
}

LResult SendWindowMessage(Handle window, std::uint32_t message, WParam wParam, LParam lParam) {
  return sim::Deliver(window, message, wParam, lParam);
}

// Sets a flag instead of queueing a message, so GetQueuedMessage hands out what is already posted
// before it reports the quit. PeekQueuedMessage does not report it.
void PostQuitMessage(int exitCode) {
  State().quit = true;
  State().exitCode = exitCode;
}

bool SetTimer(Handle window, std::uintptr_t id, std::uint32_t interval) {
  if (!sim::FindWindow(window)) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  // USER_TIMER_MINIMUM: shorter intervals are raised to 10 ms.
  interval = std::max<std::uint32_t>(interval, 10);
  sim::WindowState& s = State();
  for (sim::SimTimer& t : s.timers) {
    // Setting an existing window and id pair restarts that timer and drops a tick that was ready
    // but not yet taken.
    if (t.window == window && t.id == id) {
      t.interval = interval;
      t.due = s.clock + interval;
      t.ready = false;
      return true;
    }
  }
  s.timers.push_back({window, id, interval, s.clock + interval, false});
  return true;
}

// A ready tick lives in the timer entry, so killing the timer also cancels its undelivered
// message.
bool KillTimer(Handle window, std::uintptr_t id) {
  const std::size_t removed =
      std::erase_if(State().timers, [&](const sim::SimTimer& t) { return t.window == window && t.id == id; });
  if (removed == 0) SetLastError(kErrorInvalidParameter);
  return removed != 0;
}

// Tries posted messages, then quit, then paint and timers, then the idle hook, and last moves the
// clock. False comes with WM_QUIT after a quit, or with an empty message when nothing can arrive.
bool GetQueuedMessage(WindowMessage& message) {
  sim::WindowState& s = State();
  for (;;) {
    sim::MarkDueTimers();
    if (!s.queue.empty()) return sim::TakeMessage(message);
    if (s.quit) break;
    if (sim::TakeMessage(message)) return true;
    // The program waits for the user: a test's hook plays the user, and the program
    // looks at what it did (a null message) before the clock runs on. A hook that does
    // nothing for long is given up on, so that a broken test ends instead of hanging.
    if (s.idleCalls < sim::kMaxIdleCalls && sim::detail::CallIdleHook()) {
      ++s.idleCalls;
      if (!s.queue.empty()) continue;
      message = WindowMessage{};
      message.message = kWmNull;
      return true;
    }
    // Nothing queued and no timer: nothing can ever come, and waiting would hang. The
    // answer is then a null message, so that a modal loop does not take it for a quit.
    if (s.timers.empty()) {
      message = WindowMessage{};
      return false;
    }
    // Waiting is the clock running on to the next timer.
    std::uint64_t next = s.timers.front().due;
    for (const sim::SimTimer& t : s.timers) next = std::min(next, t.due);
    // The hook may have moved the clock past this due time, and it must not go back; the next pass
    // marks the timer and takes it.
    s.clock = std::max(s.clock, next);
  }
  message = WindowMessage{};
  message.message = kWmQuit;
  message.wParam = static_cast<WParam>(s.exitCode);
  // Clearing the flag makes one PostQuitMessage end one loop; a later call waits for messages
  // again.
  s.quit = false;
  return false;
}

bool PeekQueuedMessage(WindowMessage& message) {
  sim::MarkDueTimers();
  return sim::TakeMessage(message);
}

void DispatchWindowMessage(WindowMessage& message) {
  // The procedure's answer is left in the message for the caller to read.
  message.result = sim::Deliver(message.window, message.message, message.wParam, message.lParam);
}

Handle RegisterDeviceNotificationA(Handle window, std::span<const std::uint8_t> filter, std::uint32_t flags) {
  sim::WindowState& s = State();
  if (s.notificationError) {
    SetLastError(s.notificationError);
    return 0;
  }
  // The length is checked before le32 reads the header. The record's own size field must then
  // cover at least the header and no more than the bytes given.
  if (!sim::FindWindow(window) || filter.size() < dbt::kHeaderBytes || le32(filter, dbt::kSize) > filter.size() ||
      le32(filter, dbt::kSize) < dbt::kHeaderBytes) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  const Handle handle = sim::detail::NewHandle();
  // The filter is copied, so the caller's buffer may go away after the call.
  s.notifications.push_back({handle, window, std::vector<std::uint8_t>(filter.begin(), filter.end()), flags});
  return handle;
}

bool UnregisterDeviceNotification(Handle notification) {
  const std::size_t removed = std::erase_if(
      State().notifications, [&](const sim::DeviceNotification& n) { return n.handle == notification; });
  if (removed == 0) SetLastError(kErrorInvalidHandle);
  return removed != 0;
}

std::span<const std::uint8_t> DeviceBroadcastBytes(LParam lParam) {
  if (lParam == 0) return {};
  const auto* p = reinterpret_cast<const std::uint8_t*>(lParam);
  const auto& deliveries = State().deliveries;
  // Searches from the newest delivery, so that a nested broadcast reusing the same address gets
  // its own length. An address not being delivered now gives an empty span and is never read.
  for (auto it = deliveries.rbegin(); it != deliveries.rend(); ++it)
    if (it->data() == p) return *it;
  return {};
}
}  // namespace os
