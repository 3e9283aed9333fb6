#pragma once
// Icons in the notification area whose mouse events call handlers: a click is a button's
// up right after its down, a double click is the system's.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/tray.h"
#include "os/window.h"

inline constexpr int kTrayLeftClick = 1;
inline constexpr int kTrayLeftDoubleClick = 2;
inline constexpr int kTrayRightClick = 3;
inline constexpr int kTrayRightDoubleClick = 4;
inline constexpr int kTrayMiddleClick = 5;
inline constexpr int kTrayMiddleDoubleClick = 6;

class clTrayIcon {
public:
  using Handler = std::function<void(clTrayIcon*)>;
  clTrayIcon(os::Handle window, std::uint32_t message);
  // Leaves the notification area.
  ~clTrayIcon();

  void SetWindow(os::Handle window);
  void SetIcon(os::Handle icon);
  void SetTip(std::u16string_view text);
  void Bind(int event, Handler handler);
  // true when the icon is in the area.
  bool Add();
  void Remove();
  bool Added() const { return added; }
  // true when the message was the icon's.
  bool Dispatch(std::uint32_t message, os::WParam wParam, os::LParam lParam);

private:
  bool Fire(int event);
  bool added = false;
  std::uint32_t lastMouse = 0;
  os::TrayIcon record;
  std::vector<std::pair<int, Handler>> bindings;
};

class clTrayIconList {
public:
  clTrayIcon* CreateIcon(std::uint32_t message);
  void SetWindow(os::Handle window);
  void Dispatch(std::uint32_t message, os::WParam wParam, os::LParam lParam);

  os::Handle window = 0;
  std::vector<std::unique_ptr<clTrayIcon>> icons;
};
