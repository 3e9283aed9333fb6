#pragma once
// Windows of the user-interface thread and its message queue: hidden windows whose
// procedure is an object of the program, posted and sent messages, window timers, the
// message loop, and the device notifications a window registers for. Message numbers
// and codes are those of Windows; the names avoid the <windows.h> A/W macros.
#include <cstdint>
#include <span>

#include "os/handle.h"

namespace os {
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

inline constexpr std::uint32_t kWmNull = 0x0000;
inline constexpr std::uint32_t kWmDestroy = 0x0002;
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmQueryEndSession = 0x0011;
inline constexpr std::uint32_t kWmQuit = 0x0012;
inline constexpr std::uint32_t kWmActivateApp = 0x001C;
inline constexpr std::uint32_t kWmSysCommand = 0x0112;  // wParam: the command, low 4 bits the system's
inline constexpr WParam kScRestore = 0xF120;
inline constexpr std::uint32_t kWmTimer = 0x0113;
inline constexpr std::uint32_t kWmPowerBroadcast = 0x0218;
inline constexpr std::uint32_t kWmDeviceChange = 0x0219;
inline constexpr std::uint32_t kWmUser = 0x0400;

// wParam of WM_POWERBROADCAST.
inline constexpr WParam kPbtApmSuspend = 0x0004;
inline constexpr WParam kPbtApmResumeSuspend = 0x0007;
inline constexpr WParam kPbtApmResumeAutomatic = 0x0012;

// wParam of WM_DEVICECHANGE.
inline constexpr WParam kDbtDevNodesChanged = 0x0007;
inline constexpr WParam kDbtDeviceArrival = 0x8000;
inline constexpr WParam kDbtDeviceQueryRemove = 0x8001;
inline constexpr WParam kDbtDeviceQueryRemoveFailed = 0x8002;
inline constexpr WParam kDbtDeviceRemovePending = 0x8003;
inline constexpr WParam kDbtDeviceRemoveComplete = 0x8004;
// What a window answers to DBT_DEVICEQUERYREMOVE to let the removal go ahead.
inline constexpr LResult kDeviceQueryGranted = 1;

// One message as a window procedure receives it. A procedure that answers it sets
// handled (and result); an unhandled message gets the system's default processing.
struct WindowMessage {
  Handle window = 0;
  std::uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  LResult result = 0;
  bool handled = false;
};

// The procedure of a window: called on the thread that owns the window, for every
// message sent to it or dispatched from the queue.
class clWindowProcedure {
public:
  virtual ~clWindowProcedure() = default;
  virtual void HandleWindowMessage(WindowMessage& message) = 0;
};

// A hidden top-level window (it receives the system's broadcasts, which message-only
// windows do not); 0 with LastError on failure. The procedure is not owned and must
// outlive the window.
Handle CreateHiddenWindow(clWindowProcedure* procedure);
// Destroys the window; its timers go with it. false for a window that is not there.
bool DestroyWindow(Handle window);

// Queues the message for the window; false for a window that is not there.
bool PostWindowMessage(Handle window, std::uint32_t message, WParam wParam, LParam lParam);
// Calls the window's procedure at once and answers its result (0 for no window).
LResult SendWindowMessage(Handle window, std::uint32_t message, WParam wParam, LParam lParam);
void PostQuitMessage(int exitCode);

// Creates or re-arms timer id of the window: WM_TIMER (wParam id) every interval ms.
bool SetTimer(Handle window, std::uintptr_t id, std::uint32_t interval);
// Removes the timer; a WM_TIMER already taken from the queue is still dispatched.
bool KillTimer(Handle window, std::uintptr_t id);

// Waits for the next message; false when it is WM_QUIT (or, on the simulated machine,
// when nothing can ever come: the message is then WM_NULL).
bool GetQueuedMessage(WindowMessage& message);
// Takes the next message without waiting; false when there is none.
bool PeekQueuedMessage(WindowMessage& message);
// Hands a message taken from the queue to its window's procedure.
void DispatchWindowMessage(WindowMessage& message);

// RegisterDeviceNotificationA for a window, with the filter as the broadcast record's
// bytes; 0 with LastError on failure.
Handle RegisterDeviceNotificationA(Handle window, std::span<const std::uint8_t> filter, std::uint32_t flags);
bool UnregisterDeviceNotification(Handle notification);

// The bytes of the broadcast record lParam of a WM_DEVICECHANGE points to, as far as
// they can be had: on Windows the length is the record's own size field (capped at
// kMaxDeviceBroadcastBytes); on the simulated machine the bytes actually delivered.
// Empty for no record. Valid while the message is being handled.
inline constexpr std::uint32_t kMaxDeviceBroadcastBytes = 64 * 1024;
std::span<const std::uint8_t> DeviceBroadcastBytes(LParam lParam);
}  // namespace os
