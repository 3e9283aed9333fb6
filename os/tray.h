#pragma once
// The notification area and the icons a program shows there and on its windows: one
// notification icon per (window, id), whose mouse events come back to the window as its
// callback message with the mouse message in lParam; icon resources of the program; the
// icon of a window's caption and taskbar button.
#include <cstdint>
#include <string>

#include "os/handle.h"

namespace os {
struct TrayIcon {
  Handle window = 0;
  std::uint32_t id = 0;
  std::uint32_t callbackMessage = 0;
  Handle icon = 0;       // none: no picture
  std::u16string tip;    // at most 127 characters are kept
};

// Shell_NotifyIcon with NIM_ADD, NIM_MODIFY and NIM_DELETE; false when the shell refused.
bool AddTrayIcon(const TrayIcon& icon);
bool ModifyTrayIcon(const TrayIcon& icon);
bool DeleteTrayIcon(Handle window, std::uint32_t id);

// The program's icon resource with that id at size x size pixels; 0 when there is none.
// The icon lives as long as the program.
Handle LoadIconResource(std::uint32_t id, int size);
// The icon of the window's caption and taskbar button (WM_SETICON, small and big).
void SetWindowIcon(Handle window, Handle icon);
}  // namespace os
