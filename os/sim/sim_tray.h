#pragma once
// The simulated notification area for tests: the icons shown there, the icons programs
// gave their windows, and the icon resources they can load. ResetMachine clears it.
#include <cstdint>
#include <vector>

#include "os/tray.h"

namespace os::sim {
// The icons in the notification area, in the order they were added.
std::vector<os::TrayIcon> TrayIcons();
// The icon last given to the window; 0 for none.
os::Handle WindowIcon(os::Handle window);
// The resource id an icon handle of LoadIconResource stands for; 0 for any other handle.
std::uint32_t IconResourceId(os::Handle icon);
// Every later NIM_ADD fails while set.
void FailTrayIcons(bool fail);
}  // namespace os::sim
