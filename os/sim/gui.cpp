/*
 * Simulates windows, mouse, keyboard, menus and message boxes in memory, so that a program runs
 * without a screen. One GuiState holds it all, and its window list doubles as the stacking order.
 * The os functions are the program's side; the os::sim functions play the user, posting messages
 * and then running the pending ones. Painting starts from a window's invalid mark:
 * TakePaintMessage turns it into a paint message, and PaintGuiWindow lets the form draw on a
 * canvas that only records. Pointers from Find go stale when the list grows, shrinks or is
 * reordered, so find the window again after such a step.
 */
#include <algorithm>
#include <map>

#include "os/gui.h"
#include "os/sim/sim_detail.h"
#include "os/sim/sim_gui.h"
#include "os/sim/sim_windows.h"

namespace os::sim {
namespace {
// Forms, named windows and child controls share the one list; a nonzero parent marks a child
// control. The handles capture, active and tracking use 0 for none, and ForgetGuiWindow clears
// them when their window goes.
struct GuiState {
  std::vector<GuiWindow> windows;  // front to back
  std::map<os::Handle, os::Pixels> bitmaps;
  std::map<std::uint32_t, os::Size> bitmapResources;
  std::vector<PopupMenuCall> menus;
  std::vector<MessageBoxCall> boxes;
  std::function<void()> idleHook;
  os::Rect workArea{0, 0, 1280, 770};
  os::Point cursor;
  os::WParam buttons = 0;
  os::Handle capture = 0;
  os::Handle active = 0;
  os::Handle tracking = 0;  // asked for WM_MOUSELEAVE
  // An index into the next menus' items; -1 means the user picks nothing. Like boxAnswer, it stays
  // in force until it is set again.
  int popupAnswer = -1;
  // 0 lets ShowMessageBox choose the reply from the box's flags.
  int boxAnswer = 0;
  bool inIdleHook = false;
};

GuiState& Gui() {
  static GuiState state;
  return state;
}

GuiWindow* Find(os::Handle window) {
  for (GuiWindow& w : Gui().windows)
    if (w.handle == window) return &w;
  return nullptr;
}

bool Fail(std::uint32_t error) { return detail::Fail(error); }

// What the border and caption add to the client size, both sides together. Only a form with a
// border has a frame; for other windows the bounds are the client area. ClientOrigin must follow
// the same rule, or mouse points and sizes would disagree.
os::Size Frame(const GuiWindow& w) {
  if (w.kind != GuiWindow::Kind::kForm || !w.border) return {};
  return {2 * kFrameWidth, 2 * kFrameWidth + (w.caption ? kCaptionHeight : 0)};
}

os::Point ClientOrigin(const GuiWindow& w) {
  if (w.kind != GuiWindow::Kind::kForm || !w.border) return {w.bounds.left, w.bounds.top};
  return {w.bounds.left + kFrameWidth, w.bounds.top + kFrameWidth + (w.caption ? kCaptionHeight : 0)};
}

// Topmost windows stay in front of the others; an owned window stays in front of its owner.
void Raise(os::Handle window) {
  auto& ws = Gui().windows;
  auto it = std::find_if(ws.begin(), ws.end(), [&](const GuiWindow& w) { return w.handle == window; });
  // An unknown handle ends here, which also keeps handle 0 from gathering up the windows that have
  // no owner.
  if (it == ws.end()) return;
  // A copy, because the erase below destroys the element.
  GuiWindow moved = *it;
  ws.erase(it);
  auto at = ws.begin();
  // With topmost windows A and B in front, an ordinary window lands third. The walk stops early at
  // a topmost window it owns, so it never passes behind that one.
  if (!moved.topmost)
    while (at != ws.end() && at->topmost && at->owner != moved.handle) ++at;
  ws.insert(at, moved);
  // Windows it owns come back in front of it.
  std::vector<GuiWindow> owned;
  // Gathered from front to back, so several owned windows keep their order among themselves. Only
  // direct ownership counts: what an owned window owns itself is not moved along.
  std::erase_if(ws, [&](const GuiWindow& w) {
    if (w.owner != window) return false;
    owned.push_back(w);
    return true;
  });
  ws.insert(ws.begin(), owned.begin(), owned.end());
}

// A fixed advance in place of real font metrics, so measurements are the same on every host. At
// height 13 a narrow character takes 7 and one from 0x2E80 up takes 13; bold adds 1 to either.
int Advance(const os::Font& font, char16_t c) {
  const int h = std::max(1, font.height);
  int w = (c >= 0x2E80) ? h : (h + 1) / 2;
  if (font.weight >= os::kFontBold) ++w;
  return w;
}

int LineHeight(const os::Font& font) { return std::max(1, font.height) + 3; }

int Width(const os::Font& font, std::u16string_view text) {
  int w = 0;
  for (char16_t c : text) w += Advance(font, c);
  return w;
}

// The lines of a paragraph broken between words (and around ideographs) to fit width.
void BreakParagraph(const os::Font& font, std::u16string_view para, int width, std::vector<std::u16string>& lines) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : para) {
    // The space stays with the word before it, so joining the words gives back the original text.
    if (c == u' ') {
      word.push_back(c);
      words.push_back(word);
      word.clear();
    } else if (c >= 0x2E80) {
      // Flushes the word collected so far, then makes the ideograph a word of its own, which
      // allows a break on either side of it.
      if (!word.empty()) words.push_back(word);
      words.push_back(std::u16string(1, c));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  // The second condition yields one empty word for an empty paragraph; text that ends in a space
  // adds no extra one.
  if (!word.empty() || words.empty()) words.push_back(word);
  std::u16string line;
  for (const std::u16string& w : words) {
    // Measured without trailing spaces, so a space at the edge forces no break. At height 10 and
    // normal weight "ab cd" is 25 wide: it stays whole at width 25, and at 24 becomes "ab" and
    // "cd".
    std::u16string trimmed = line + w;
    while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
    // The check for an empty line keeps an overlong first word from pushing out a blank line ahead
    // of itself.
    if (!line.empty() && Width(font, trimmed) > width) {
      while (!line.empty() && line.back() == u' ') line.pop_back();
      lines.push_back(line);
      line = w;
    } else {
      line += w;
    }
  }
  while (!line.empty() && line.back() == u' ') line.pop_back();
  lines.push_back(line);
}

// Never returns an empty list: empty text gives one empty line, and text ending in a newline gives
// an empty last line. Single-line mode wins over word breaking and drops line breaks without
// putting a space in their place.
std::vector<std::u16string> TextLines(const os::Font& font, std::u16string_view text, std::uint32_t flags, int width) {
  std::vector<std::u16string> lines;
  if (flags & os::kTextSingleLine) {
    std::u16string one;
    for (char16_t c : text)
      if (c != u'\r' && c != u'\n') one.push_back(c);
    lines.push_back(one);
    return lines;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(u'\n', start);
    std::u16string_view para = text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
    // Makes "\r\n" and "\n" end a line alike.
    if (!para.empty() && para.back() == u'\r') para.remove_suffix(1);
    if (flags & os::kTextWordBreak)
      BreakParagraph(font, para, width, lines);
    else
      lines.emplace_back(para);
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return lines;
}
}  // namespace

namespace detail {
void ResetGui() { Gui() = GuiState{}; }

// Child controls go with their form. Windows it merely owns stay in the list.
void ForgetGuiWindow(os::Handle window) {
  GuiState& g = Gui();
  std::erase_if(g.windows, [&](const GuiWindow& w) { return w.handle == window || w.parent == window; });
  if (g.capture == window) g.capture = 0;
  if (g.active == window) g.active = 0;
  if (g.tracking == window) g.tracking = 0;
}

// Removes child controls only; false tells the caller that the handle is a form, a named window or
// unknown, and nothing has changed.
bool ForgetGuiControl(os::Handle control) {
  GuiState& g = Gui();
  return std::erase_if(g.windows, [&](const GuiWindow& w) { return w.handle == control && w.parent != 0; }) != 0;
}

// Makes a paint message for the front-most form that needs one. The invalid mark is left set here
// and cleared in PaintGuiWindow, so a form keeps producing messages until it is really painted.
bool TakePaintMessage(os::WindowMessage& message) {
  for (GuiWindow& w : Gui().windows) {
    if (!w.invalid || w.kind != GuiWindow::Kind::kForm) continue;
    if (!w.shown || w.minimized) {
      continue;  // painted when it shows
    }
    message = os::WindowMessage{};
    message.window = w.handle;
    message.message = os::kWmPaint;
    return true;
  }
  return false;
}

// Returns true if the hook ran. A hook that pumps messages can lead back here, and inIdleHook
// stops it from being entered a second time.
bool CallIdleHook() {
  GuiState& g = Gui();
  if (!g.idleHook || g.inIdleHook) return false;
  g.inIdleHook = true;
  // Runs a copy, so the hook may replace or clear itself through SetIdleHook without destroying
  // the function being executed.
  std::function<void()> hook = g.idleHook;
  hook();
  g.inIdleHook = false;
  return true;
}
}  // namespace detail

namespace {
// Turns drawing into a list of DrawCall records in the order drawn, with nothing rasterized. It
// writes to the caller's vector by reference, so that vector must outlive the canvas.
class clRecordingCanvas : public os::clCanvas {
public:
  explicit clRecordingCanvas(std::vector<DrawCall>& calls) : calls(calls) {}
  void FillRect(const os::Rect& rect, os::Color color) override {
    DrawCall c;
    c.kind = DrawCall::Kind::kFill;
    c.rect = rect;
    c.color = color;
    c.filled = true;
    calls.push_back(c);
  }
  void DrawShape(const os::Rect& rect, int cornerRadius, os::Color pen, int penWidth, bool filled,
                 os::Color brush) override {
    DrawCall c;
    c.kind = DrawCall::Kind::kShape;
    c.rect = rect;
    c.radius = cornerRadius;
    c.pen = pen;
    c.penWidth = penWidth;
    c.filled = filled;
    c.color = brush;
    calls.push_back(c);
  }
  void DrawText(const os::Rect& rect, std::u16string_view text, const os::Font& font, os::Color color,
                std::uint32_t flags) override {
    DrawCall c;
    c.kind = DrawCall::Kind::kText;
    c.rect = rect;
    // Copied, since the view may point at text that is gone by the time the record is read.
    c.text = std::u16string(text);
    c.font = font;
    c.color = color;
    c.flags = flags;
    calls.push_back(c);
  }
  void DrawBitmap(os::Handle bitmap, os::Point at) override {
    DrawCall c;
    c.kind = DrawCall::Kind::kBitmap;
    c.image = bitmap;
    const os::Pixels* p = BitmapPixels(bitmap);
    // An unknown bitmap is still recorded, with an empty size at the given point.
    c.rect = os::RectOf(at.x, at.y, p ? p->width : 0, p ? p->height : 0);
    calls.push_back(c);
  }
  void DrawIcon(os::Handle icon, os::Point at) override {
    DrawCall c;
    c.kind = DrawCall::Kind::kIcon;
    c.image = icon;
    const os::Size s = os::IconSize(icon);
    c.rect = os::RectOf(at.x, at.y, s.width, s.height);
    calls.push_back(c);
  }
  void SetClip(const os::Rect& rect) override {
    DrawCall c;
    c.kind = DrawCall::Kind::kClip;
    c.rect = rect;
    calls.push_back(c);
  }

private:
  std::vector<DrawCall>& calls;
};
}  // namespace

namespace detail {
// Returns true once the form's paint request is dealt with, even if its procedure is no form
// procedure and nothing is drawn; false means the window is not a known form.
bool PaintGuiWindow(os::Handle window, os::clWindowProcedure* procedure) {
  GuiWindow* w = Find(window);
  if (!w || w->kind != GuiWindow::Kind::kForm) return false;
  auto* form = dynamic_cast<os::clFormProcedure*>(procedure);
  // Cleared before painting, so an InvalidateWindow call made while painting asks for another
  // round instead of being lost.
  w->invalid = false;
  if (!form) return true;
  const os::Size client = ClientSizeOf(*w);
  // Collected outside the window record, because painting may create, raise or destroy windows and
  // so move the records about.
  std::vector<DrawCall> calls;
  clRecordingCanvas canvas(calls);
  form->PaintWindow(canvas, os::Rect{0, 0, client.width, client.height});
  // The procedure may have destroyed the window while painting.
  if (GuiWindow* again = Find(window)) {
    again->lastPaint = std::move(calls);
    ++again->paintCount;
  }
  return true;
}
}  // namespace detail

std::vector<GuiWindow> GuiWindows() { return Gui().windows; }
const GuiWindow* FindGuiWindow(os::Handle window) { return Find(window); }

// The outer size less the frame, cut off at 0 when the bounds are smaller than the frame.
os::Size ClientSizeOf(const GuiWindow& window) {
  const os::Size f = Frame(window);
  return {std::max(0, window.bounds.Width() - f.width), std::max(0, window.bounds.Height() - f.height)};
}

namespace {
// The front-most window that takes input at the screen point.
GuiWindow* WindowAt(os::Point p) {
  for (GuiWindow& w : Gui().windows) {
    if (w.kind != GuiWindow::Kind::kForm || !w.shown || w.minimized) continue;
    if (w.bounds.Contains(p)) return &w;
  }
  return nullptr;
}

// The common path of the mouse functions: records the position, tells a window the mouse has left
// it, then posts the event with the present button state and lets the program handle it before
// returning.
void PostMouse(std::uint32_t number, os::Point screen) {
  GuiState& g = Gui();
  g.cursor = screen;
  GuiWindow* under = WindowAt(screen);
  // While a window holds the capture it gets the event wherever the mouse is, so its client
  // coordinates may be negative or beyond its size.
  GuiWindow* target = g.capture ? Find(g.capture) : under;
  // The leave message waits while the tracked window holds the capture.
  if (g.tracking && (!under || under->handle != g.tracking) && g.tracking != g.capture) {
    const os::Handle left = g.tracking;
    // One request buys one leave message; the window must call TrackMouseLeave again for the next.
    g.tracking = 0;
    os::PostWindowMessage(left, os::kWmMouseLeave, 0, 0);
  }
  if (target && target->enabled) {
    const os::Point origin = ClientOrigin(*target);
    os::PostWindowMessage(target->handle, number, g.buttons, os::PackPoint(screen.x - origin.x, screen.y - origin.y));
  }
  RunPendingMessages();
}
}  // namespace

void MoveMouse(os::Point screen) { PostMouse(os::kWmMouseMove, screen); }

void PressMouse(os::Point screen, bool right) {
  GuiState& g = Gui();
  // Activation comes before the button message, so the form is already active when it handles the
  // press. A disabled form is not activated, nor is any while the mouse is captured.
  if (GuiWindow* w = WindowAt(screen); w && w->enabled && !g.capture && g.active != w->handle)
    os::SetForegroundWindow(w->handle);
  // Set before posting, so the down message reports its own button as held; ReleaseMouse clears it
  // first, so the up message does not.
  g.buttons |= right ? os::kMkRButton : os::kMkLButton;
  PostMouse(right ? os::kWmRButtonDown : os::kWmLButtonDown, screen);
}

void ReleaseMouse(os::Point screen, bool right) {
  Gui().buttons &= ~(right ? os::kMkRButton : os::kMkLButton);
  PostMouse(right ? os::kWmRButtonUp : os::kWmLButtonUp, screen);
}

void ClickMouse(os::Point screen, bool right) {
  // The move comes first so that hover and leave handling has run before the press.
  MoveMouse(screen);
  PressMouse(screen, right);
  ReleaseMouse(screen, right);
}

// Keys go to the active form's own procedure; with no active window, or a disabled one, the key is
// dropped.
void PressKey(os::WParam virtualKey) {
  GuiWindow* w = Find(Gui().active);
  if (!w || !w->enabled) return;
  os::PostWindowMessage(w->handle, os::kWmKeyDown, virtualKey, 1);
  RunPendingMessages();
}

void RequestClose(os::Handle window) {
  os::PostWindowMessage(window, os::kWmClose, 0, 0);
  RunPendingMessages();
}

// Acts as the user picking an item, so the parent is notified; DropDownSelect changes the
// selection silently.
void ChooseDropDownItem(os::Handle list, int index) {
  GuiWindow* w = Find(list);
  if (!w || w->kind != GuiWindow::Kind::kDropDown || index < 0 || index >= static_cast<int>(w->items.size())) return;
  // Stored before the message, since the handler will ask DropDownSelection for it.
  w->selection = index;
  // The notification code sits in the upper 16 bits and the control's id in the lower 16, as
  // WM_COMMAND expects.
  const os::WParam wParam = (static_cast<os::WParam>(os::kCbnSelChange) << 16) | w->id;
  os::PostWindowMessage(w->parent, os::kWmCommand, wParam, static_cast<os::LParam>(list));
  RunPendingMessages();
}

void SetPopupMenuAnswer(int index) { Gui().popupAnswer = index; }
std::vector<PopupMenuCall> PopupMenuLog() { return Gui().menus; }
void SetMessageBoxAnswer(int answer) { Gui().boxAnswer = answer; }
std::vector<MessageBoxCall> MessageBoxLog() { return Gui().boxes; }
void SetIdleHook(std::function<void()> hook) { Gui().idleHook = std::move(hook); }
void SetBitmapResource(std::uint32_t id, os::Size size) { Gui().bitmapResources[id] = size; }
std::size_t BitmapCount() { return Gui().bitmaps.size(); }

// Null for an unknown handle. The pointer stays good while other bitmaps come and go, but not past
// DeleteBitmap for this one or a reset.
const os::Pixels* BitmapPixels(os::Handle bitmap) {
  auto it = Gui().bitmaps.find(bitmap);
  return it == Gui().bitmaps.end() ? nullptr : &it->second;
}

void SetWorkArea(const os::Rect& area) { Gui().workArea = area; }
}  // namespace os::sim

namespace os {
using sim::GuiWindow;
using sim::Gui;

// The width is that of the widest line, not the width passed in. At height 13 a line is 16 high,
// so two lines give 32 and empty text gives 16 by 0 width.
Size MeasureText(const Font& font, std::u16string_view text, std::uint32_t flags, int width) {
  const std::vector<std::u16string> lines = sim::TextLines(font, text, flags, width);
  Size size;
  for (const std::u16string& line : lines) size.width = std::max(size.width, sim::Width(font, line));
  size.height = static_cast<int>(lines.size()) * sim::LineHeight(font);
  return size;
}

Handle CreateBitmap(const Pixels& pixels) {
  // The pixel count must match the size exactly. Both factors are widened first so the product
  // does not overflow int.
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.argb.size() != static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height)) {
    SetLastError(kErrorInvalidParameter);
    return 0;
  }
  const Handle handle = sim::detail::NewHandle();
  Gui().bitmaps[handle] = pixels;
  return handle;
}

void DeleteBitmap(Handle bitmap) { Gui().bitmaps.erase(bitmap); }

// Fills the picture with one opaque colour made from the id's low 24 bits: id 0x65 gives
// 0xFF000065, so a painted resource can be told by its pixels. An id not set up leaves pixels
// untouched.
bool LoadBitmapResource(std::uint32_t id, Pixels& pixels) {
  auto it = Gui().bitmapResources.find(id);
  if (it == Gui().bitmapResources.end()) return false;
  pixels.width = it->second.width;
  pixels.height = it->second.height;
  pixels.argb.assign(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height),
                     0xFF000000u | (id & 0xFFFFFFu));
  return true;
}

Size IconSize(Handle icon) { return icon ? Size{32, 32} : Size{}; }
// The simulated shell's icons are plain numbers with nothing behind them.
void DestroyIcon(Handle icon) {}

namespace {
// The message side makes the handle and ties it to the procedure; this adds the record for the
// same handle. New windows start at the back of the list until something raises them.
Handle AddWindow(clWindowProcedure* procedure, GuiWindow w) {
  const Handle handle = CreateHiddenWindow(procedure);
  if (!handle) return 0;
  w.handle = handle;
  Gui().windows.push_back(w);
  return handle;
}
}  // namespace

Handle CreateFormWindow(clFormProcedure* procedure, const FormStyle& style, std::u16string_view title,
                        const Rect& bounds) {
  GuiWindow w;
  w.kind = GuiWindow::Kind::kForm;
  w.className = "KvForm";
  w.title = std::u16string(title);
  w.bounds = bounds;
  w.border = style.border;
  w.caption = style.border;
  w.topmost = style.topmost;
  w.toolWindow = style.toolWindow;
  w.owner = style.owner;
  // Makes the first showing paint the form.
  w.invalid = true;
  return AddWindow(procedure, w);
}

Handle CreateNamedWindow(clWindowProcedure* procedure, const char* className, std::u16string_view title) {
  GuiWindow w;
  w.kind = GuiWindow::Kind::kNamed;
  w.className = className ? className : "";
  w.title = std::u16string(title);
  return AddWindow(procedure, w);
}

// Both class and title must match exactly; a null class matches nothing. Hidden windows are found
// too, and the front-most match wins.
Handle FindTopLevelWindow(const char* className, std::u16string_view title) {
  for (const GuiWindow& w : Gui().windows)
    if (w.parent == 0 && className && w.className == className && w.title == title)
      return w.handle;
  return 0;
}

bool ShowFormWindow(Handle window, ShowMode mode) {
  GuiWindow* w = sim::Find(window);
  if (!w) return sim::Fail(kErrorInvalidHandle);
  switch (mode) {
    case ShowMode::kHide:
      w->shown = false;
      // Hiding or minimizing just leaves no window active: no other form is chosen and no
      // activation message is sent.
      if (Gui().active == window) Gui().active = 0;
      break;
    case ShowMode::kShow:
    case ShowMode::kRestore:
      w->shown = true;
      w->minimized = false;
      w->invalid = true;
      // Comes last because raising reorders the list and leaves w pointing at some other record.
      SetForegroundWindow(window);
      break;
    case ShowMode::kShowNoActivate:
      w->shown = true;
      w->minimized = false;
      w->invalid = true;
      break;
    case ShowMode::kMinimize:
      w->shown = true;
      w->minimized = true;
      if (Gui().active == window) Gui().active = 0;
      break;
  }
  return true;
}

bool IsWindowShown(Handle window) {
  const GuiWindow* w = sim::Find(window);
  return w && w->shown;
}

bool IsWindowMinimized(Handle window) {
  const GuiWindow* w = sim::Find(window);
  return w && w->minimized;
}

bool SetWindowTitle(Handle window, std::u16string_view title) {
  GuiWindow* w = sim::Find(window);
  if (!w) return sim::Fail(kErrorInvalidHandle);
  w->title = std::u16string(title);
  return true;
}

Rect GetWindowBounds(Handle window) {
  const GuiWindow* w = sim::Find(window);
  return w ? w->bounds : Rect{};
}

// Bounds are stored before any message goes out, so handlers read the new values. A pure move
// sends only the move message; the size message depends on the client size, not the outer one.
bool SetWindowBounds(Handle window, const Rect& bounds) {
  GuiWindow* w = sim::Find(window);
  if (!w) return sim::Fail(kErrorInvalidHandle);
  const Size before = sim::ClientSizeOf(*w);
  const bool moved = w->bounds.left != bounds.left || w->bounds.top != bounds.top;
  w->bounds = bounds;
  const Size after = sim::ClientSizeOf(*w);
  if (w->parent != 0) return true;  // a child control: its form is not told
  // Windows sends these synchronously from SetWindowPos.
  if (moved) SendWindowMessage(window, kWmMove, 0, 0);
  if (before != after) {
    w->invalid = true;
    SendWindowMessage(window, kWmSize, 0, PackPoint(after.width, after.height));
  }
  return true;
}

Size GetClientSize(Handle window) {
  const GuiWindow* w = sim::Find(window);
  return w ? sim::ClientSizeOf(*w) : Size{};
}

bool SetClientSize(Handle window, Size size) {
  const GuiWindow* w = sim::Find(window);
  if (!w) return sim::Fail(kErrorInvalidHandle);
  const Size f = sim::Frame(*w);
  // Grows the size by the frame, so the client area ends up as asked while the top left corner
  // stays.
  return SetWindowBounds(window, RectOf(w->bounds.left, w->bounds.top, size.width + f.width, size.height + f.height));
}

Point ClientToScreen(Handle window, Point point) {
  const GuiWindow* w = sim::Find(window);
  if (!w) return point;
  const Point o = sim::ClientOrigin(*w);
  return {point.x + o.x, point.y + o.y};
}

// The outer bounds stay, so a bordered form's client area grows by the caption height and the form
// is told. Without a border there was no caption in the sum and no message follows.
bool RemoveWindowCaption(Handle window) {
  GuiWindow* w = sim::Find(window);
  if (!w) return sim::Fail(kErrorInvalidHandle);
  const Size before = sim::ClientSizeOf(*w);
  w->caption = false;
  if (sim::ClientSizeOf(*w) != before) {
    w->invalid = true;
    const Size after = sim::ClientSizeOf(*w);
    SendWindowMessage(window, kWmSize, 0, PackPoint(after.width, after.height));
  }
  return true;
}

bool SetWindowTopmost(Handle window, bool topmost) {
  GuiWindow* w = sim::Find(window);
  if (!w) return sim::Fail(kErrorInvalidHandle);
  w->topmost = topmost;
  sim::Raise(window);
  return true;
}

// The simulated frame cannot be dragged: only the program sizes its windows.
void SetWindowMinTrackSize(Handle window, Size size) {}

bool EnableWindowInput(Handle window, bool enabled) {
  GuiWindow* w = sim::Find(window);
  if (!w) return sim::Fail(kErrorInvalidHandle);
  w->enabled = enabled;
  return true;
}

bool IsWindowInputEnabled(Handle window) {
  const GuiWindow* w = sim::Find(window);
  return w && w->enabled;
}

// Raises the window even if it is already active, but then sends no messages. Otherwise the old
// window is told first, then the new one, each receiving the other's handle.
bool SetForegroundWindow(Handle window) {
  GuiWindow* w = sim::Find(window);
  if (!w) return sim::Fail(kErrorInvalidHandle);
  sim::GuiState& g = Gui();
  const Handle previous = g.active;
  sim::Raise(window);
  if (previous == window) return true;
  // Set before the messages, so GetActiveWindow already gives the new window inside both handlers.
  g.active = window;
  if (previous) SendWindowMessage(previous, kWmActivate, kWaInactive, static_cast<LParam>(window));
  SendWindowMessage(window, kWmActivate, 1, static_cast<LParam>(previous));
  return true;
}

Handle GetActiveWindow() { return Gui().active; }

void InvalidateWindow(Handle window) {
  if (GuiWindow* w = sim::Find(window)) w->invalid = true;
}

// Paints at once instead of waiting for the queue to hand out a paint message; does nothing if the
// form is valid, hidden or minimized.
void UpdateWindowNow(Handle window) {
  GuiWindow* w = sim::Find(window);
  if (w && w->invalid && w->shown && !w->minimized) SendWindowMessage(window, kWmPaint, 0, 0);
}

void SetMouseCapture(Handle window) { Gui().capture = window; }

void ReleaseMouseCapture() {
  const Handle had = Gui().capture;
  // Cleared before the message, so a handler that releases the capture again finds none and does
  // not recurse.
  Gui().capture = 0;
  if (had) SendWindowMessage(had, kWmCaptureChanged, 0, 0);
}

Handle GetMouseCapture() { return Gui().capture; }
void TrackMouseLeave(Handle window) { Gui().tracking = window; }
Point GetCursorPosition() { return Gui().cursor; }

void SetWindowCursor(Handle window, CursorShape shape) {
  if (GuiWindow* w = sim::Find(window)) w->cursor = shape;
}

Rect GetWorkArea() { return Gui().workArea; }
int ScreenPixelsPerInch() { return 96; }

namespace {
// Controls get a bare handle and no window procedure; what the user does to them reaches the
// program through the parent. The parent must already exist.
Handle AddChildControl(GuiWindow::Kind kind, const char* className, Handle parent, std::uint16_t id,
                       const Rect& bounds, const Font& font) {
  if (!sim::Find(parent)) {
    SetLastError(kErrorInvalidHandle);
    return 0;
  }
  GuiWindow w;
  w.kind = kind;
  w.className = className;
  w.bounds = bounds;
  w.parent = parent;
  w.id = id;
  w.font = font;
  w.shown = true;
  const Handle handle = sim::detail::NewHandle();
  w.handle = handle;
  Gui().windows.push_back(w);
  return handle;
}
}  // namespace

Handle CreateDropDownList(Handle parent, std::uint16_t id, const Rect& bounds, const Font& font) {
  return AddChildControl(GuiWindow::Kind::kDropDown, "ComboBox", parent, id, bounds, font);
}

Handle CreateMemo(Handle parent, std::uint16_t id, const Rect& bounds, const Font& font) {
  return AddChildControl(GuiWindow::Kind::kMemo, "Edit", parent, id, bounds, font);
}

bool SetMemoText(Handle memo, std::u16string_view text) {
  GuiWindow* w = sim::Find(memo);
  if (!w || w->kind != GuiWindow::Kind::kMemo) return sim::Fail(kErrorInvalidHandle);
  // A memo keeps its text in the title field.
  w->title = std::u16string(text);
  return true;
}

bool SetControlBounds(Handle control, const Rect& bounds) {
  GuiWindow* w = sim::Find(control);
  if (!w) return sim::Fail(kErrorInvalidHandle);
  w->bounds = bounds;
  return true;
}

bool ShowControl(Handle control, bool visible) {
  GuiWindow* w = sim::Find(control);
  if (!w) return sim::Fail(kErrorInvalidHandle);
  w->shown = visible;
  return true;
}

void SetControlFont(Handle control, const Font& font) {
  if (GuiWindow* w = sim::Find(control)) w->font = font;
}

void DropDownClear(Handle list) {
  if (GuiWindow* w = sim::Find(list)) {
    w->items.clear();
    w->selection = -1;
  }
}

int DropDownAdd(Handle list, std::u16string_view text) {
  GuiWindow* w = sim::Find(list);
  if (!w) return -1;
  w->items.emplace_back(text);
  return static_cast<int>(w->items.size()) - 1;
}

// -1 is accepted and clears the selection.
bool DropDownSelect(Handle list, int index) {
  GuiWindow* w = sim::Find(list);
  if (!w || index < -1 || index >= static_cast<int>(w->items.size())) return false;
  w->selection = index;
  return true;
}

int DropDownSelection(Handle list) {
  const GuiWindow* w = sim::Find(list);
  return w ? w->selection : -1;
}

// Returns at once with the prepared answer after logging the call. An index out of range, a
// disabled item or a separator counts as no choice, since a user could not pick it.
int TrackPopupMenu(Handle owner, std::span<const MenuItem> items, Point at, const Font& font) {
  sim::GuiState& g = Gui();
  g.menus.push_back({owner, std::vector<MenuItem>(items.begin(), items.end()), at});
  const int answer = g.popupAnswer;
  if (answer < 0 || answer >= static_cast<int>(items.size())) return -1;
  if (!items[answer].enabled || items[answer].separator) return -1;
  return answer;
}

int ShowMessageBox(Handle owner, std::u16string_view text, const char16_t* caption, std::uint32_t flags) {
  sim::GuiState& g = Gui();
  sim::MessageBoxCall call;
  call.owner = owner;
  call.text = std::u16string(text);
  // Keeps a null caption apart from an empty one in the log.
  call.hasCaption = caption != nullptr;
  if (caption) call.caption = caption;
  call.flags = flags;
  g.boxes.push_back(call);
  if (g.boxAnswer) return g.boxAnswer;
  // The low four bits hold the button set: flags 0x24 mask to 4, a yes/no box, which is answered
  // No. Other boxes get OK.
  return (flags & 0xF) == kMbYesNo ? kIdNo : kIdOk;
}
}  // namespace os
