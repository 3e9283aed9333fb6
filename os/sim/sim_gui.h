#pragma once
// The simulated machine's screen for tests: every form and control window with its
// bounds, texts, state and the drawing calls of its last paint, the pointer and keyboard
// that tests drive, and the answers of the modal system boxes and menus. Input is posted
// like the system's and dispatched at once, as if the program sat in its message loop.
// ResetMachine clears all of it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/gui.h"

namespace os::sim {
// The frame the simulated system gives a bordered form: 4 pixels on every side and a
// 19-pixel caption bar.
inline constexpr int kFrameWidth = 4;
inline constexpr int kCaptionHeight = 19;

struct DrawCall {
  enum class Kind { kFill, kShape, kText, kBitmap, kIcon, kClip };
  Kind kind = Kind::kFill;
  os::Rect rect;           // for bitmaps and icons: where they land, at their size
  os::Color color = 0;     // fill, brush or text colour
  os::Color pen = 0;
  int penWidth = 0;
  int radius = 0;
  bool filled = false;
  std::u16string text;
  os::Font font;
  std::uint32_t flags = 0;
  os::Handle image = 0;
};

struct GuiWindow {
  enum class Kind { kForm, kNamed, kDropDown, kMemo };
  os::Handle handle = 0;
  Kind kind = Kind::kForm;
  std::string className;
  std::u16string title;  // a memo's text
  os::Rect bounds;  // outer, screen; for a drop-down list: client coordinates of its parent
  bool border = false;
  bool caption = false;
  bool topmost = false;
  bool toolWindow = false;
  os::Handle owner = 0;
  os::Handle parent = 0;  // drop-down lists and memos only
  bool shown = false;
  bool minimized = false;
  bool enabled = true;
  os::CursorShape cursor = os::CursorShape::kArrow;
  bool invalid = false;
  os::Font font;
  std::uint16_t id = 0;
  std::vector<std::u16string> items;
  int selection = -1;
  std::vector<DrawCall> lastPaint;
  int paintCount = 0;
};

// Every window of the screen, front to back.
std::vector<GuiWindow> GuiWindows();
// none when the window is not there.
const GuiWindow* FindGuiWindow(os::Handle window);
// The client size of a simulated window (outer size less its frame).
os::Size ClientSizeOf(const GuiWindow& window);

// The pointer: moves, presses and releases at screen points. The message goes to the
// window holding the capture, else to the front-most shown, enabled form under the point.
void MoveMouse(os::Point screen);
void PressMouse(os::Point screen, bool right = false);
void ReleaseMouse(os::Point screen, bool right = false);
void ClickMouse(os::Point screen, bool right = false);
// A key pressed and released on the active window.
void PressKey(os::WParam virtualKey);
// What Alt+F4 or the caption's close button sends.
void RequestClose(os::Handle window);
// The user picks an item of a drop-down list; its parent is told.
void ChooseDropDownItem(os::Handle list, int index);

// The popup menu: the answer the next ones give (-1: dismissed) and what the last showed.
void SetPopupMenuAnswer(int index);
struct PopupMenuCall {
  os::Handle owner = 0;
  std::vector<os::MenuItem> items;
  os::Point at;
};
std::vector<PopupMenuCall> PopupMenuLog();

struct MessageBoxCall {
  os::Handle owner = 0;
  std::u16string text;
  bool hasCaption = false;
  std::u16string caption;
  std::uint32_t flags = 0;
};
// The answer of the next system boxes (0: kIdOk for plain ones, kIdNo for questions).
void SetMessageBoxAnswer(int answer);
std::vector<MessageBoxCall> MessageBoxLog();

// Called whenever the program waits for a message and none is there (a modal loop
// waiting for the user): the test plays the user in it. Empty to remove.
void SetIdleHook(std::function<void()> hook);

// Stand-in pictures for the program's bitmap resources: a picture of that size whose
// pixels are opaque and tell the id apart.
void SetBitmapResource(std::uint32_t id, os::Size size);
// Live bitmaps made with CreateBitmap, and their pixels (none when not there).
std::size_t BitmapCount();
const os::Pixels* BitmapPixels(os::Handle bitmap);

void SetWorkArea(const os::Rect& area);
}  // namespace os::sim
