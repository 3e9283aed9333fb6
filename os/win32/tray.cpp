#include "os/tray.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

namespace os {
namespace {
static_assert(sizeof(wchar_t) == 2, "UTF-16 texts are passed as they stand");

NOTIFYICONDATAW Record(const TrayIcon& icon) {
  NOTIFYICONDATAW data{};
  // The Windows 2000 size: every later shell accepts it, and the balloon fields are unused.
  data.cbSize = NOTIFYICONDATAW_V2_SIZE;
  data.hWnd = reinterpret_cast<HWND>(icon.window);
  data.uID = icon.id;
  data.uFlags = NIF_MESSAGE;
  data.uCallbackMessage = icon.callbackMessage;
  if (icon.icon) {
    data.uFlags |= NIF_ICON;
    data.hIcon = reinterpret_cast<HICON>(icon.icon);
  }
  if (!icon.tip.empty()) {
    data.uFlags |= NIF_TIP;
    const std::size_t n = icon.tip.size() < 127 ? icon.tip.size() : 127;
    std::memcpy(data.szTip, icon.tip.data(), n * sizeof(wchar_t));
    data.szTip[n] = 0;
  }
  return data;
}
}  // namespace

bool AddTrayIcon(const TrayIcon& icon) {
  NOTIFYICONDATAW data = Record(icon);
  return ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

bool ModifyTrayIcon(const TrayIcon& icon) {
  NOTIFYICONDATAW data = Record(icon);
  return ::Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool DeleteTrayIcon(Handle window, std::uint32_t id) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V2_SIZE;
  data.hWnd = reinterpret_cast<HWND>(window);
  data.uID = id;
  return ::Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

Handle LoadIconResource(std::uint32_t id, int size) {
  // LR_SHARED: the system keeps one copy for the process, freed when it ends.
  HANDLE icon = ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_SHARED);
  return reinterpret_cast<Handle>(icon);
}

void SetWindowIcon(Handle window, Handle icon) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, static_cast<LPARAM>(icon));
  ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, static_cast<LPARAM>(icon));
}
}  // namespace os
