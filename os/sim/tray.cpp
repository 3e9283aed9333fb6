/*
 * Keeps the notification icons and window icons in one static state that the program's calls
 * change and the test's calls read. Adding, modifying and deleting find an icon by its window and
 * id together, and records pass through Kept on their way in. Resource icons need no table, since
 * the handle itself carries the id.
 */
#include "os/tray.h"

#include <map>
#include <utility>

#include "os/sim/sim_detail.h"
#include "os/sim/sim_tray.h"

namespace {
struct TrayState {
  std::vector<os::TrayIcon> icons;
  std::map<os::Handle, os::Handle> windowIcons;
  bool failAdd = false;
};
TrayState& Tray() {
  static TrayState state;
  return state;
}
// Icon handles of resources are the resource ids moved above every other handle number.
constexpr os::Handle kIconResourceBase = 0x7F000000;

// The iterator points into the live vector, so adding or erasing an icon invalidates it; end()
// means no such icon.
std::vector<os::TrayIcon>::iterator FindIcon(os::Handle window, std::uint32_t id) {
  auto& icons = Tray().icons;
  for (auto it = icons.begin(); it != icons.end(); ++it)
    if (it->window == window && it->id == id) return it;
  return icons.end();
}

os::TrayIcon Kept(const os::TrayIcon& icon) {
  os::TrayIcon kept = icon;
  if (kept.tip.size() > 127) kept.tip.resize(127);
  return kept;
}
}  // namespace

namespace os {
bool AddTrayIcon(const TrayIcon& icon) {
  // A second icon with the same window and id is refused, which keeps the pair unique for
  // FindIcon.
  if (Tray().failAdd || icon.window == 0 || FindIcon(icon.window, icon.id) != Tray().icons.end()) return false;
  Tray().icons.push_back(Kept(icon));
  return true;
}

bool ModifyTrayIcon(const TrayIcon& icon) {
  auto it = FindIcon(icon.window, icon.id);
  if (it == Tray().icons.end()) return false;
  *it = Kept(icon);
  return true;
}

bool DeleteTrayIcon(Handle window, std::uint32_t id) {
  auto it = FindIcon(window, id);
  if (it == Tray().icons.end()) return false;
  Tray().icons.erase(it);
  return true;
}

// Id 5 gives 0x7F000005, which IconResourceId turns back into 5; the size plays no part.
Handle LoadIconResource(std::uint32_t id, int size) { return id == 0 ? 0 : kIconResourceBase + id; }

void SetWindowIcon(Handle window, Handle icon) { Tray().windowIcons[window] = icon; }
}  // namespace os

namespace os::sim {
std::vector<os::TrayIcon> TrayIcons() { return Tray().icons; }
os::Handle WindowIcon(os::Handle window) {
  auto it = Tray().windowIcons.find(window);
  return it == Tray().windowIcons.end() ? 0 : it->second;
}
std::uint32_t IconResourceId(os::Handle icon) {
  return icon > kIconResourceBase && icon < kIconResourceBase + 0x10000 ? static_cast<std::uint32_t>(icon - kIconResourceBase) : 0;
}
void FailTrayIcons(bool fail) { Tray().failAdd = fail; }
}  // namespace os::sim

namespace os::sim::detail {
// Also lifts a failure set by FailTrayIcons.
void ResetTray() { Tray() = {}; }
}  // namespace os::sim::detail
