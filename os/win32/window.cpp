#include "os/window.h"

#include <windows.h>
#include <dbt.h>

#include <cstddef>

#include "os/device_broadcast.h"
#include "os/win32/device_notifications.h"

namespace os {
static_assert(kWmTimer == WM_TIMER && kWmDeviceChange == WM_DEVICECHANGE && kWmPowerBroadcast == WM_POWERBROADCAST);
static_assert(kWmUser == WM_USER && kWmQueryEndSession == WM_QUERYENDSESSION && kWmActivateApp == WM_ACTIVATEAPP);
static_assert(kDbtDevNodesChanged == DBT_DEVNODES_CHANGED && kDbtDeviceArrival == DBT_DEVICEARRIVAL);
static_assert(kDbtDeviceQueryRemove == DBT_DEVICEQUERYREMOVE && kDbtDeviceRemovePending == DBT_DEVICEREMOVEPENDING);
static_assert(kDbtDeviceRemoveComplete == DBT_DEVICEREMOVECOMPLETE && kPbtApmResumeSuspend == PBT_APMRESUMESUSPEND);
static_assert(dbt::kDevTypVolume == DBT_DEVTYP_VOLUME && dbt::kDevTypDeviceInterface == DBT_DEVTYP_DEVICEINTERFACE);
// The portable code addresses broadcast records by byte offset, so these offsets must match the
// SDK structures.
static_assert(dbt::kName == offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name));
static_assert(dbt::kVolumeFlags == offsetof(DEV_BROADCAST_VOLUME, dbcv_flags));

namespace {
// An ANSI window class: the system then hands the window ANSI interface names in its
// device broadcasts, which is what the 8-bit device paths are compared with.
constexpr char kHiddenWindowClass[] = "KvHiddenWindow";

LRESULT CALLBACK HiddenWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The creation parameter arrives with WM_NCCREATE and is stored before the lookup below, so the
  // object sees this message too. A message sent even earlier finds 0 and gets the default
  // processing.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* procedure = reinterpret_cast<clWindowProcedure*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // The pointer was read above, so the object still receives WM_NCDESTROY, the window's last
  // message. Anything after that no longer touches the object.
  if (message == WM_NCDESTROY) ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  if (procedure) {
    WindowMessage m;
    m.window = reinterpret_cast<Handle>(hwnd);
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    procedure->HandleWindowMessage(m);
    // An unhandled message falls through to DefWindowProcA. For WM_NCCREATE that matters: a
    // handled answer with result 0 would make the window creation fail.
    if (m.handled) return m.result;
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

bool RegisterHiddenClass() {
  // The static runs the registration once and keeps its outcome, a failure included. A class that
  // already exists counts as registered.
  static const bool registered = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HiddenWindowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = kHiddenWindowClass;
    return ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

HWND Hwnd(Handle window) { return reinterpret_cast<HWND>(window); }

void FromMsg(const MSG& msg, WindowMessage& message) {
  message = WindowMessage{};
  message.window = reinterpret_cast<Handle>(msg.hwnd);
  message.message = msg.message;
  message.wParam = msg.wParam;
  message.lParam = msg.lParam;
}
}  // namespace

Handle CreateHiddenWindow(clWindowProcedure* procedure) {
  if (!procedure) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!RegisterHiddenClass()) return 0;
  // A hidden pop-up, not a message-only window: only top-level windows get the volume
  // arrivals, DBT_DEVNODES_CHANGED and the power broadcasts.
  HWND hwnd = ::CreateWindowExA(WS_EX_TOOLWINDOW, kHiddenWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                ::GetModuleHandleA(nullptr), procedure);
  return reinterpret_cast<Handle>(hwnd);
}

bool DestroyWindow(Handle window) { return ::DestroyWindow(Hwnd(window)) != 0; }

bool PostWindowMessage(Handle window, std::uint32_t message, WParam wParam, LParam lParam) {
  return ::PostMessageA(Hwnd(window), message, wParam, lParam) != 0;
}

LResult SendWindowMessage(Handle window, std::uint32_t message, WParam wParam, LParam lParam) {
  return ::SendMessageA(Hwnd(window), message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

bool SetTimer(Handle window, std::uintptr_t id, std::uint32_t interval) {
  // With no timer function given, each expiry comes as WM_TIMER to the window's procedure.
  return ::SetTimer(Hwnd(window), id, interval, nullptr) != 0;
}

bool KillTimer(Handle window, std::uintptr_t id) { return ::KillTimer(Hwnd(window), id) != 0; }

bool GetQueuedMessage(WindowMessage& message) {
  MSG msg = {};
  // The null window takes in messages for all windows of this thread and those posted to the
  // thread itself.
  const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
  FromMsg(msg, message);
  // -1 is an error, not a message. It is presented as WM_QUIT, so a loop that looks at the message
  // number ends just like one that looks at the return value.
  if (got == -1) message.message = WM_QUIT;
  return got > 0;
}

bool PeekQueuedMessage(WindowMessage& message) {
  MSG msg = {};
  // Unlike GetQueuedMessage, this returns true for WM_QUIT as well, and the message is then off
  // the queue; the caller has to look at the message number.
  if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  FromMsg(msg, message);
  return true;
}

void DispatchWindowMessage(WindowMessage& message) {
  MSG msg = {};
  msg.hwnd = Hwnd(message.window);
  msg.message = message.message;
  msg.wParam = message.wParam;
  msg.lParam = message.lParam;
  // WindowMessage carries no time, so it is taken from the message this thread last retrieved. It
  // belongs to this message if each one is dispatched before the next is fetched.
  msg.time = ::GetMessageTime();
  ::TranslateMessage(&msg);
  message.result = ::DispatchMessageW(&msg);
}

Handle RegisterDeviceNotificationA(Handle window, std::span<const std::uint8_t> filter, std::uint32_t flags) {
  if (filter.size() < dbt::kHeaderBytes) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The system reads the filter only during the call.
  void* record = const_cast<std::uint8_t*>(filter.data());
  const auto notification =
      reinterpret_cast<Handle>(::RegisterDeviceNotificationA(reinterpret_cast<HANDLE>(window), record, flags));
  if (notification) win32::RememberDeviceNotification(notification, window, filter, flags);
  return notification;
}

bool UnregisterDeviceNotification(Handle notification) {
  win32::ForgetDeviceNotification(notification);
  return ::UnregisterDeviceNotification(reinterpret_cast<HDEVNOTIFY>(notification)) != 0;
}

std::span<const std::uint8_t> DeviceBroadcastBytes(LParam lParam) {
  if (lParam == 0) return {};
  const auto* record = reinterpret_cast<const std::uint8_t*>(lParam);
  // The system builds the record; its size field is the only length there is.
  std::uint32_t size = 0;
  // Puts the size together lowest byte first: 0x20, 0x01, 0, 0 gives 0x120, or 288.
  for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(record[i]) << (8 * i);
  // The four size bytes have been read already, so the span covers at least those: a size of 0
  // becomes 4, and one of 100000 becomes 65536.
  if (size < 4) size = 4;
  if (size > kMaxDeviceBroadcastBytes) size = kMaxDeviceBroadcastBytes;
  return {record, size};
}
}  // namespace os
