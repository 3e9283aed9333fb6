// Device changes announced by the device side, delivered as the system delivers its own.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "os/device_broadcast.h"
#include "os/device_side.h"
#include "os/win32/device_notifications.h"

namespace os::win32 {
namespace {
struct Registration {
  Handle notification;
  Handle window;
  std::vector<std::uint8_t> filter;
  std::uint32_t flags;
};

// Only the user-interface thread registers and announces.
std::vector<Registration>& Registrations() {
  static std::vector<Registration> registrations;
  return registrations;
}


bool SameClass(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  constexpr std::size_t kEnd = dbt::kClassGuid + 16;
  return a.size() >= kEnd && b.size() >= kEnd && std::memcmp(&a[dbt::kClassGuid], &b[dbt::kClassGuid], 16) == 0;
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}
}  // namespace

void RememberDeviceNotification(Handle notification, Handle window, std::span<const std::uint8_t> filter,
                                std::uint32_t flags) {
  Registrations().push_back({notification, window, {filter.begin(), filter.end()}, flags});
}

void ForgetDeviceNotification(Handle notification) {
  auto& r = Registrations();
  r.erase(std::remove_if(r.begin(), r.end(), [&](const Registration& g) { return g.notification == notification; }),
          r.end());
}
}  // namespace os::win32

namespace os {
void AnnounceDeviceChange(WParam event, std::span<const std::uint8_t> record) {
  std::vector<HWND> windows;
  const bool isInterface =
      record.size() >= dbt::kHeaderBytes && le32(record, dbt::kDeviceType) == dbt::kDevTypDeviceInterface;
  if (isInterface) {
    for (const win32::Registration& g : win32::Registrations()) {
      const bool wanted = (g.flags & dbt::kNotifyAllInterfaceClasses) != 0 || win32::SameClass(g.filter, record);
      const HWND hwnd = reinterpret_cast<HWND>(g.window);
      if (wanted && std::find(windows.begin(), windows.end(), hwnd) == windows.end()) windows.push_back(hwnd);
    }
  } else {
    ::EnumThreadWindows(::GetCurrentThreadId(), win32::CollectWindow, reinterpret_cast<LPARAM>(&windows));
  }
  // The record is the receivers' to read during the call only, as the system's is; its
  // size field is what they go by, so it is stored as given.
  std::vector<std::uint8_t> bytes(record.begin(), record.end());
  const LPARAM lParam = bytes.empty() ? 0 : reinterpret_cast<LPARAM>(bytes.data());
  for (HWND hwnd : windows)
    if (::IsWindow(hwnd)) ::SendMessageA(hwnd, WM_DEVICECHANGE, event, lParam);
}
}  // namespace os
