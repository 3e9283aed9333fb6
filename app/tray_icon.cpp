/*
 * Keeps one record per icon and passes it to the system on adding, changing and deleting. Setters
 * work before Add too: they only fill the record, which Add then hands over. Mouse messages go
 * from the list's Dispatch to each icon, which recognises its own by the callback message number
 * and calls the bound handler.
 */
#include "app/tray_icon.h"

#include "os/gui.h"

namespace {
constexpr std::uint32_t kWmLButtonDblClk = 0x0203;
constexpr std::uint32_t kWmRButtonDblClk = 0x0206;
constexpr std::uint32_t kWmMButtonDown = 0x0207;
constexpr std::uint32_t kWmMButtonUp = 0x0208;
constexpr std::uint32_t kWmMButtonDblClk = 0x0209;
}  // namespace

clTrayIcon::clTrayIcon(os::Handle window, std::uint32_t message) {
  record.window = window;
  record.id = message;
  record.callbackMessage = message;
}

clTrayIcon::~clTrayIcon() { Remove(); }

void clTrayIcon::SetWindow(os::Handle window) { record.window = window; }

// A null handle takes the icon out of the area. A later handle is only stored then, and Add has to
// be called to show it again.
void clTrayIcon::SetIcon(os::Handle icon) {
  if (icon == record.icon) return;
  record.icon = icon;
  if (!added) return;
  if (icon)
    os::ModifyTrayIcon(record);
  else
    Remove();
}

void clTrayIcon::SetTip(std::u16string_view text) {
  // An empty or longer text is ignored and the former tip stays.
  if (text.empty() || text.size() > 63) return;
  record.tip = text;
  if (added) os::ModifyTrayIcon(record);
}

void clTrayIcon::Bind(int event, Handler handler) { bindings.emplace_back(event, std::move(handler)); }

bool clTrayIcon::Add() {
  if (!added && os::AddTrayIcon(record)) added = true;
  return added;
}

void clTrayIcon::Remove() {
  if (!added) return;
  os::DeleteTrayIcon(record.window, record.id);
  added = false;
}

// The first binding of an event decides; a later one for the same event is not reached.
bool clTrayIcon::Fire(int event) {
  for (auto& [number, handler] : bindings)
    if (number == event) {
      if (!handler) return false;
      handler(this);
      return true;
    }
  return false;
}

bool clTrayIcon::Dispatch(std::uint32_t message, os::WParam, os::LParam lParam) {
  if (message != record.callbackMessage) return false;
  const auto mouse = static_cast<std::uint32_t>(lParam);
  switch (mouse) {
    case os::kWmLButtonDown:
    case os::kWmRButtonDown:
    case kWmMButtonDown:
      lastMouse = mouse;
      break;
    case os::kWmLButtonUp:
      if (lastMouse == os::kWmLButtonDown) Fire(kTrayLeftClick);
      break;
    case os::kWmRButtonUp:
      if (lastMouse == os::kWmRButtonDown) Fire(kTrayRightClick);
      break;
    case kWmMButtonUp:
      if (lastMouse == kWmMButtonDown) Fire(kTrayMiddleClick);
      break;
    case kWmLButtonDblClk:
      // The system sends another button-up after a double click. Recording the double click keeps
      // that up from counting as a click; with no handler bound, lastMouse is still the down and
      // the up fires a second click.
      if (Fire(kTrayLeftDoubleClick)) lastMouse = mouse;
      break;
    case kWmRButtonDblClk:
      if (Fire(kTrayRightDoubleClick)) lastMouse = mouse;
      break;
    case kWmMButtonDblClk:
      if (Fire(kTrayMiddleDoubleClick)) lastMouse = mouse;
      break;
    default:
      break;
  }
  return true;
}

clTrayIcon* clTrayIconList::CreateIcon(std::uint32_t message) {
  // Each icon has its own allocation, so the returned pointer stays valid as the vector grows.
  icons.push_back(std::make_unique<clTrayIcon>(window, message));
  return icons.back().get();
}

void clTrayIconList::SetWindow(os::Handle value) {
  window = value;
  for (auto& i : icons) i->SetWindow(value);
}

void clTrayIconList::Dispatch(std::uint32_t message, os::WParam wParam, os::LParam lParam) {
  for (auto& i : icons) i->Dispatch(message, wParam, lParam);
}
