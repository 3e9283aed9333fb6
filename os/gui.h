#pragma once
// The visible windows of the user interface: top-level forms with their client area,
// the drawing on them, the two windowed controls the programs use (a drop-down list and
// a popup menu), the pointer, and the system message box. Messages reach a form's
// procedure as they do a hidden window's (os/window.h); painting is the one exception:
// the form is handed a canvas over an off-screen buffer that is shown when it returns.
// Message numbers, flags and colours are those of Windows.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/handle.h"
#include "os/window.h"

namespace os {
inline constexpr std::uint32_t kWmMove = 0x0003;
inline constexpr std::uint32_t kWmSize = 0x0005;
inline constexpr std::uint32_t kWmActivate = 0x0006;
inline constexpr std::uint32_t kWmPaint = 0x000F;
inline constexpr std::uint32_t kWmKeyDown = 0x0100;
inline constexpr std::uint32_t kWmSysKeyDown = 0x0104;
inline constexpr std::uint32_t kWmCommand = 0x0111;
inline constexpr std::uint32_t kWmMouseMove = 0x0200;
inline constexpr std::uint32_t kWmLButtonDown = 0x0201;
inline constexpr std::uint32_t kWmLButtonUp = 0x0202;
inline constexpr std::uint32_t kWmRButtonDown = 0x0204;
inline constexpr std::uint32_t kWmRButtonUp = 0x0205;
inline constexpr std::uint32_t kWmCaptureChanged = 0x0215;
inline constexpr std::uint32_t kWmMouseLeave = 0x02A3;

// wParam of the mouse messages: the buttons and keys held (MK_*).
inline constexpr WParam kMkLButton = 0x0001;
inline constexpr WParam kMkRButton = 0x0002;
inline constexpr WParam kMkShift = 0x0004;
inline constexpr WParam kMkControl = 0x0008;

// Virtual keys.
inline constexpr WParam kVkTab = 0x09;
inline constexpr WParam kVkReturn = 0x0D;
inline constexpr WParam kVkEscape = 0x1B;
inline constexpr WParam kVkSpace = 0x20;

// Low word of WM_ACTIVATE's wParam when the window loses activation (WA_INACTIVE).
inline constexpr WParam kWaInactive = 0;
// High word of WM_COMMAND's wParam from a drop-down list whose selection changed.
inline constexpr std::uint32_t kCbnSelChange = 1;

// The client coordinates of a mouse message, as Windows packs them into lParam.
inline LParam PackPoint(int x, int y) {
  return static_cast<LParam>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                             static_cast<std::uint16_t>(x));
}
inline int PointX(LParam lParam) { return static_cast<std::int16_t>(lParam & 0xFFFF); }
inline int PointY(LParam lParam) { return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF); }

// COLORREF: 0x00BBGGRR.
using Color = std::uint32_t;
constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<Color>(r) | (static_cast<Color>(g) << 8) | (static_cast<Color>(b) << 16);
}

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// left <= right and top <= bottom; right and bottom lie outside.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool Intersects(const Rect& r) const { return left < r.right && r.left < right && top < r.bottom && r.top < bottom; }
  bool operator==(const Rect&) const = default;
};
inline Rect RectOf(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// A font as GDI selects it. The character set picks the glyphs of the language's script
// whatever the system's locale.
struct Font {
  std::u16string face = u"MS Sans Serif";
  int height = 13;      // character height in pixels (LOGFONT lfHeight = -height)
  int weight = 400;     // 700 bold
  std::uint8_t charset = 1;  // DEFAULT_CHARSET
  bool underline = false;
  bool operator==(const Font&) const = default;
};
inline constexpr int kFontBold = 700;

// DrawText flags (DT_*).
inline constexpr std::uint32_t kTextLeft = 0x0000;
inline constexpr std::uint32_t kTextCenter = 0x0001;
inline constexpr std::uint32_t kTextRight = 0x0002;
inline constexpr std::uint32_t kTextVCenter = 0x0004;
inline constexpr std::uint32_t kTextBottom = 0x0008;
inline constexpr std::uint32_t kTextWordBreak = 0x0010;
inline constexpr std::uint32_t kTextSingleLine = 0x0020;
inline constexpr std::uint32_t kTextNoPrefix = 0x0800;
inline constexpr std::uint32_t kTextEndEllipsis = 0x8000;

// The extent DrawText gives the text (DT_CALCRECT): with kTextWordBreak the lines are
// broken between words to fit width; without it width is ignored.
Size MeasureText(const Font& font, std::u16string_view text, std::uint32_t flags, int width);

// Drawing on a form during its paint, in client coordinates. Everything is clipped to
// the clip rectangle (the whole client area unless set).
class clCanvas {
public:
  virtual ~clCanvas() = default;
  virtual void FillRect(const Rect& rect, Color color) = 0;
  // A rectangle, or with a corner radius a rounded one, its pen inside the rectangle
  // (penWidth 0: no outline) and its inside filled with brush when filled.
  virtual void DrawShape(const Rect& rect, int cornerRadius, Color pen, int penWidth, bool filled, Color brush) = 0;
  virtual void DrawText(const Rect& rect, std::u16string_view text, const Font& font, Color color,
                        std::uint32_t flags) = 0;
  // A bitmap of CreateBitmap with its top-left corner at the point.
  virtual void DrawBitmap(Handle bitmap, Point at) = 0;
  // A shell icon (HICON) drawn at its natural size.
  virtual void DrawIcon(Handle icon, Point at) = 0;
  virtual void SetClip(const Rect& rect) = 0;
};

// A form's procedure. PaintWindow draws the whole client area (the canvas starts
// unpainted); dirty says what must be drawn at least.
class clFormProcedure : public clWindowProcedure {
public:
  virtual void PaintWindow(clCanvas& canvas, const Rect& dirty) = 0;
};

// 32-bit pixels 0xAARRGGBB, rows top to bottom. Pixels whose alpha is below 128 are not
// drawn: that is how a transparent colour and PNG transparency reach the screen.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // width * height
};
// 0 with LastError when the pixels do not match the size or memory ran out.
Handle CreateBitmap(const Pixels& pixels);
void DeleteBitmap(Handle bitmap);
// The program's bitmap resource with that id, as pixels (all opaque); false when there is none.
bool LoadBitmapResource(std::uint32_t id, Pixels& pixels);
// The size of a shell icon; {0, 0} for no icon.
Size IconSize(Handle icon);
void DestroyIcon(Handle icon);

struct FormStyle {
  bool border = true;      // a sizing frame with a caption bar; false: no frame at all
  bool topmost = false;
  bool toolWindow = false;  // no taskbar button (hint windows)
  Handle owner = 0;        // an owned window stays above its owner and has no taskbar button
};
// A hidden top-level form; bounds are the outer rectangle on the screen. 0 with LastError.
Handle CreateFormWindow(clFormProcedure* procedure, const FormStyle& style, std::u16string_view title,
                        const Rect& bounds);
// A hidden top-level window of the given class and title that another process can find
// with FindTopLevelWindow (the application window). 0 with LastError.
Handle CreateNamedWindow(clWindowProcedure* procedure, const char* className, std::u16string_view title);
// The first top-level window of that class and title; 0 when there is none.
Handle FindTopLevelWindow(const char* className, std::u16string_view title);

enum class ShowMode { kHide, kShow, kShowNoActivate, kMinimize, kRestore };
bool ShowFormWindow(Handle window, ShowMode mode);
bool IsWindowShown(Handle window);
bool IsWindowMinimized(Handle window);
bool SetWindowTitle(Handle window, std::u16string_view title);
// The outer rectangle in screen coordinates.
Rect GetWindowBounds(Handle window);
bool SetWindowBounds(Handle window, const Rect& bounds);
Size GetClientSize(Handle window);
// Changes the outer size so that the client area gets this size; the top-left corner stays.
bool SetClientSize(Handle window, Size size);
Point ClientToScreen(Handle window, Point point);
// Clears WS_CAPTION from the style (style AND 0xFF3FFFFF); the outer size is kept.
bool RemoveWindowCaption(Handle window);
bool SetWindowTopmost(Handle window, bool topmost);
// The smallest outer size the user can drag the window's own frame to.
void SetWindowMinTrackSize(Handle window, Size size);
// A disabled window gets no mouse or keyboard input.
bool EnableWindowInput(Handle window, bool enabled);
bool IsWindowInputEnabled(Handle window);
// Activates the window and brings it to the front.
bool SetForegroundWindow(Handle window);
Handle GetActiveWindow();
// Marks the whole client area for painting on the next pass of the message loop.
void InvalidateWindow(Handle window);
// Paints what is marked at once.
void UpdateWindowNow(Handle window);

// Until released, every mouse message goes to the window.
void SetMouseCapture(Handle window);
void ReleaseMouseCapture();
Handle GetMouseCapture();
// Asks for one WM_MOUSELEAVE when the pointer next leaves the window's client area.
void TrackMouseLeave(Handle window);
Point GetCursorPosition();  // screen
enum class CursorShape { kArrow, kHand, kSizeAll, kSizeWE, kSizeNS, kSizeNWSE };
// The pointer's shape while it is over the window's client area.
void SetWindowCursor(Handle window, CursorShape shape);
// The primary screen's work area.
Rect GetWorkArea();
// Pixels per logical inch of the screen (for font sizes given in points).
int ScreenPixelsPerInch();

// A drop-down list (a combo box that cannot be typed into) on a form, in client
// coordinates; its selection changes arrive at the form as WM_COMMAND with kCbnSelChange
// in the high word of wParam, id in the low word and the list's handle in lParam.
Handle CreateDropDownList(Handle parent, std::uint16_t id, const Rect& bounds, const Font& font);
bool SetControlBounds(Handle control, const Rect& bounds);
bool ShowControl(Handle control, bool visible);
void SetControlFont(Handle control, const Font& font);
void DropDownClear(Handle list);
int DropDownAdd(Handle list, std::u16string_view text);  // index, -1 on failure
bool DropDownSelect(Handle list, int index);  // -1 selects nothing
int DropDownSelection(Handle list);           // -1 for none

// A read-only multi-line text box with both scroll bars on a form, in client coordinates;
// lines break at "\r\n". Placed, shown and given its font as a drop-down list is.
Handle CreateMemo(Handle parent, std::uint16_t id, const Rect& bounds, const Font& font);
bool SetMemoText(Handle memo, std::u16string_view text);

struct MenuItem {
  std::u16string text;
  bool enabled = true;
  bool separator = false;
};
// Shows the menu at the screen point for the owner and waits for the choice: the index of
// the chosen item, or -1 when the menu was dismissed.
int TrackPopupMenu(Handle owner, std::span<const MenuItem> items, Point at, const Font& font);

// MessageBoxW's flags and answers.
inline constexpr std::uint32_t kMbOk = 0x0000;
inline constexpr std::uint32_t kMbYesNo = 0x0004;
inline constexpr std::uint32_t kMbIconError = 0x0010;
inline constexpr std::uint32_t kMbIconQuestion = 0x0020;
inline constexpr std::uint32_t kMbIconWarning = 0x0030;
inline constexpr std::uint32_t kMbIconInformation = 0x0040;
inline constexpr std::uint32_t kMbDefButton2 = 0x0100;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
// The system message box; caption none for a box without a title.
int ShowMessageBox(Handle owner, std::u16string_view text, const char16_t* caption, std::uint32_t flags);
}  // namespace os
