#include "os/gui.h"

#include <windows.h>
// The canvas operation shares its name with the A/W macro.
#undef DrawText

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace os {
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 texts go to the W functions as they are");
static_assert(kWmPaint == WM_PAINT && kWmMouseLeave == WM_MOUSELEAVE && kWmCaptureChanged == WM_CAPTURECHANGED);
static_assert(kWmLButtonDown == WM_LBUTTONDOWN && kWmRButtonUp == WM_RBUTTONUP && kWmCommand == WM_COMMAND);
static_assert(kTextWordBreak == DT_WORDBREAK && kTextEndEllipsis == DT_END_ELLIPSIS && kTextVCenter == DT_VCENTER);
static_assert(kMbYesNo == MB_YESNO && kMbIconQuestion == MB_ICONQUESTION && kMbDefButton2 == MB_DEFBUTTON2);
static_assert(kCbnSelChange == CBN_SELCHANGE && kMkLButton == MK_LBUTTON);

namespace {
constexpr wchar_t kFormClass[] = L"KvForm";
// A drop-down list is created with the height of its open list; its closed height is the font's.
constexpr int kDropHeight = 200;

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
HWND Hwnd(Handle window) { return reinterpret_cast<HWND>(window); }

// One GDI font per distinct font, kept for the process: the programs use a handful.
HFONT FontHandle(const Font& font) {
  static std::map<std::tuple<std::u16string, int, int, int, bool>, HFONT> fonts;
  const auto key = std::make_tuple(font.face, font.height, font.weight, static_cast<int>(font.charset), font.underline);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  LOGFONTW lf = {};
  lf.lfHeight = -font.height;
  lf.lfWeight = font.weight;
  lf.lfCharSet = font.charset;
  lf.lfUnderline = font.underline ? 1 : 0;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  const std::wstring face = Wide(std::u16string_view(font.face)).substr(0, LF_FACESIZE - 1);
  std::memcpy(lf.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(wchar_t));
  HFONT handle = ::CreateFontIndirectW(&lf);
  fonts[key] = handle;
  return handle;
}

struct GdiBitmap {
  HBITMAP color = nullptr;  // transparent pixels black
  HBITMAP mask = nullptr;   // white where transparent; none for an opaque bitmap
  int width = 0;
  int height = 0;
};

class clGdiCanvas : public clCanvas {
public:
  explicit clGdiCanvas(HDC dc) : dc(dc) {
    ::SetBkMode(dc, TRANSPARENT);
    scratch = ::CreateCompatibleDC(dc);
  }
  ~clGdiCanvas() override { ::DeleteDC(scratch); }

  void FillRect(const Rect& rect, Color color) override {
    HBRUSH brush = ::CreateSolidBrush(color);
    RECT r = {rect.left, rect.top, rect.right, rect.bottom};
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
  }

  void DrawShape(const Rect& rect, int cornerRadius, Color pen, int penWidth, bool filled, Color brush) override {
    HPEN p = penWidth > 0 ? ::CreatePen(PS_INSIDEFRAME, penWidth, pen) : static_cast<HPEN>(::GetStockObject(NULL_PEN));
    HBRUSH b = filled ? ::CreateSolidBrush(brush) : static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = ::SelectObject(dc, p);
    HGDIOBJ oldBrush = ::SelectObject(dc, b);
    // Without a pen GDI leaves the right and bottom pixel out.
    const int extra = penWidth > 0 ? 0 : 1;
    if (cornerRadius > 0)
      ::RoundRect(dc, rect.left, rect.top, rect.right + extra, rect.bottom + extra, 2 * cornerRadius, 2 * cornerRadius);
    else
      ::Rectangle(dc, rect.left, rect.top, rect.right + extra, rect.bottom + extra);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    if (penWidth > 0) ::DeleteObject(p);
    if (filled) ::DeleteObject(b);
  }

  void DrawText(const Rect& rect, std::u16string_view text, const Font& font, Color color,
                std::uint32_t flags) override {
    HGDIOBJ old = ::SelectObject(dc, FontHandle(font));
    ::SetTextColor(dc, color);
    RECT r = {rect.left, rect.top, rect.right, rect.bottom};
    const std::wstring w = Wide(text);
    ::DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r, flags);
    ::SelectObject(dc, old);
  }

  void DrawBitmap(Handle bitmap, Point at) override {
    const auto* b = reinterpret_cast<const GdiBitmap*>(bitmap);
    if (!b) return;
    if (b->mask) {
      // The classic two-pass blit: the mask clears where the picture goes, then the
      // picture (black where transparent) is ORed in.
      ::SetTextColor(dc, RGB(0, 0, 0));
      ::SetBkColor(dc, RGB(255, 255, 255));
      HGDIOBJ old = ::SelectObject(scratch, b->mask);
      ::BitBlt(dc, at.x, at.y, b->width, b->height, scratch, 0, 0, SRCAND);
      ::SelectObject(scratch, b->color);
      ::BitBlt(dc, at.x, at.y, b->width, b->height, scratch, 0, 0, SRCPAINT);
      ::SelectObject(scratch, old);
    } else {
      HGDIOBJ old = ::SelectObject(scratch, b->color);
      ::BitBlt(dc, at.x, at.y, b->width, b->height, scratch, 0, 0, SRCCOPY);
      ::SelectObject(scratch, old);
    }
  }

  void DrawIcon(Handle icon, Point at) override {
    ::DrawIconEx(dc, at.x, at.y, reinterpret_cast<HICON>(icon), 0, 0, 0, nullptr, DI_NORMAL);
  }

  void SetClip(const Rect& rect) override {
    HRGN region = ::CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
    ::SelectClipRgn(dc, region);
    ::DeleteObject(region);
  }

private:
  HDC dc;
  HDC scratch;
};

struct WindowData {
  clWindowProcedure* procedure = nullptr;
  clFormProcedure* form = nullptr;
  CursorShape cursor = CursorShape::kArrow;
  Size minTrack;
};

// The IDC_* numbers; the header's macros name the ANSI form without UNICODE.
LPCWSTR CursorId(CursorShape shape) {
  WORD id = 32512;  // IDC_ARROW
  switch (shape) {
    case CursorShape::kHand: id = 32649; break;
    case CursorShape::kSizeAll: id = 32646; break;
    case CursorShape::kSizeWE: id = 32644; break;
    case CursorShape::kSizeNS: id = 32645; break;
    case CursorShape::kSizeNWSE: id = 32642; break;
    case CursorShape::kArrow: break;
  }
  return MAKEINTRESOURCEW(id);
}

void Paint(HWND hwnd, clFormProcedure* form) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd, &ps);
  RECT client;
  ::GetClientRect(hwnd, &client);
  const int w = client.right > 0 ? client.right : 1;
  const int h = client.bottom > 0 ? client.bottom : 1;
  // Drawn off screen and shown in one blit: no flicker while controls paint over each other.
  HDC memory = ::CreateCompatibleDC(dc);
  HBITMAP buffer = ::CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old = ::SelectObject(memory, buffer);
  {
    clGdiCanvas canvas(memory);
    form->PaintWindow(canvas, Rect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom});
  }
  ::SelectClipRgn(memory, nullptr);
  ::BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteObject(buffer);
  ::DeleteDC(memory);
  ::EndPaint(hwnd, &ps);
}

LRESULT CALLBACK FormWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* data = reinterpret_cast<WindowData*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!data) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    delete data;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (data->form) {
    if (message == WM_PAINT) {
      Paint(hwnd, data->form);
      return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_GETMINMAXINFO && (data->minTrack.width > 0 || data->minTrack.height > 0)) {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (data->minTrack.width > info->ptMinTrackSize.x) info->ptMinTrackSize.x = data->minTrack.width;
      if (data->minTrack.height > info->ptMinTrackSize.y) info->ptMinTrackSize.y = data->minTrack.height;
      return 0;
    }
    if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
      ::SetCursor(::LoadCursorW(nullptr, CursorId(data->cursor)));
      return TRUE;
    }
  }
  WindowMessage m;
  m.window = reinterpret_cast<Handle>(hwnd);
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  data->procedure->HandleWindowMessage(m);
  if (m.handled) return m.result;
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterClassNamed(const wchar_t* name) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = FormWindowProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = nullptr;  // WM_SETCURSOR decides
  wc.hIcon = ::LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  wc.lpszClassName = name;
  return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

WindowData* DataOf(Handle window) {
  if (::GetClassLongPtrW(Hwnd(window), GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(FormWindowProc)) return nullptr;
  return reinterpret_cast<WindowData*>(::GetWindowLongPtrW(Hwnd(window), GWLP_USERDATA));
}
}  // namespace

Size MeasureText(const Font& font, std::u16string_view text, std::uint32_t flags, int width) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, FontHandle(font));
  RECT r = {0, 0, (flags & kTextWordBreak) ? width : 0, 0};
  const std::wstring w = Wide(text);
  ::DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r, flags | DT_CALCRECT);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return {r.right - r.left, r.bottom - r.top};
}

Handle CreateBitmap(const Pixels& pixels) {
  const int w = pixels.width;
  const int h = pixels.height;
  if (w <= 0 || h <= 0 || pixels.argb.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP color = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!color) return 0;
  auto* out = static_cast<std::uint32_t*>(bits);
  bool anyTransparent = false;
  for (std::size_t i = 0; i < pixels.argb.size(); ++i) {
    const bool transparent = (pixels.argb[i] >> 24) < 128;
    anyTransparent = anyTransparent || transparent;
    out[i] = transparent ? 0 : (pixels.argb[i] & 0x00FFFFFF);
  }
  auto bitmap = std::make_unique<GdiBitmap>();
  bitmap->color = color;
  bitmap->width = w;
  bitmap->height = h;
  if (anyTransparent) {
    // Monochrome rows are padded to 16 bits.
    const int stride = ((w + 15) / 16) * 2;
    std::string maskBits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), '\0');
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((pixels.argb[static_cast<std::size_t>(y) * w + x] >> 24) < 128)
          maskBits[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<char>(0x80 >> (x % 8));
    bitmap->mask = ::CreateBitmap(w, h, 1, 1, maskBits.data());
    if (!bitmap->mask) {
      ::DeleteObject(color);
      return 0;
    }
  }
  return reinterpret_cast<Handle>(bitmap.release());
}

void DeleteBitmap(Handle bitmap) {
  auto* b = reinterpret_cast<GdiBitmap*>(bitmap);
  if (!b) return;
  ::DeleteObject(b->color);
  if (b->mask) ::DeleteObject(b->mask);
  delete b;
}

bool LoadBitmapResource(std::uint32_t id, Pixels& pixels) {
  if (id > 0xFFFF) return false;
  HBITMAP bitmap = static_cast<HBITMAP>(
      ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return false;
  BITMAP bm = {};
  ::GetObjectW(bitmap, sizeof(bm), &bm);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = -bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels.width = bm.bmWidth;
  pixels.height = bm.bmHeight;
  pixels.argb.assign(static_cast<std::size_t>(bm.bmWidth) * static_cast<std::size_t>(bm.bmHeight), 0);
  HDC dc = ::GetDC(nullptr);
  const int lines = ::GetDIBits(dc, bitmap, 0, bm.bmHeight, pixels.argb.data(), &info, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, dc);
  ::DeleteObject(bitmap);
  for (std::uint32_t& p : pixels.argb) p |= 0xFF000000u;
  return lines == bm.bmHeight;
}

Size IconSize(Handle icon) {
  ICONINFO ii = {};
  if (!icon || !::GetIconInfo(reinterpret_cast<HICON>(icon), &ii)) return {};
  BITMAP bm = {};
  Size size;
  if (ii.hbmColor && ::GetObjectW(ii.hbmColor, sizeof(bm), &bm)) {
    size = {bm.bmWidth, bm.bmHeight};
  } else if (ii.hbmMask && ::GetObjectW(ii.hbmMask, sizeof(bm), &bm)) {
    size = {bm.bmWidth, bm.bmHeight / 2};  // a monochrome icon stacks its two masks
  }
  if (ii.hbmColor) ::DeleteObject(ii.hbmColor);
  if (ii.hbmMask) ::DeleteObject(ii.hbmMask);
  return size;
}

void DestroyIcon(Handle icon) {
  if (icon) ::DestroyIcon(reinterpret_cast<HICON>(icon));
}

Handle CreateFormWindow(clFormProcedure* procedure, const FormStyle& style, std::u16string_view title,
                        const Rect& bounds) {
  if (!procedure) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!RegisterClassNamed(kFormClass)) return 0;
  const DWORD ws = (style.border ? WS_OVERLAPPEDWINDOW : WS_POPUP) | WS_CLIPCHILDREN;
  DWORD ex = 0;
  if (style.topmost) ex |= WS_EX_TOPMOST;
  if (style.toolWindow) ex |= WS_EX_TOOLWINDOW;
  auto* data = new WindowData{procedure, procedure, CursorShape::kArrow, {}};
  const std::wstring t = Wide(title);
  HWND hwnd = ::CreateWindowExW(ex, kFormClass, t.c_str(), ws, bounds.left, bounds.top, bounds.Width(),
                                bounds.Height(), Hwnd(style.owner), nullptr, ::GetModuleHandleW(nullptr), data);
  if (!hwnd) delete data;
  return reinterpret_cast<Handle>(hwnd);
}

Handle CreateNamedWindow(clWindowProcedure* procedure, const char* className, std::u16string_view title) {
  if (!procedure || !className) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring cls;
  for (const char* p = className; *p; ++p) cls.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
  if (!RegisterClassNamed(cls.c_str())) return 0;
  auto* data = new WindowData{procedure, nullptr, CursorShape::kArrow, {}};
  const std::wstring t = Wide(title);
  HWND hwnd = ::CreateWindowExW(0, cls.c_str(), t.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                                0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr), data);
  if (!hwnd) delete data;
  return reinterpret_cast<Handle>(hwnd);
}

Handle FindTopLevelWindow(const char* className, std::u16string_view title) {
  if (!className) return 0;
  std::wstring cls;
  for (const char* p = className; *p; ++p) cls.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
  const std::wstring t = Wide(title);
  return reinterpret_cast<Handle>(::FindWindowW(cls.c_str(), t.c_str()));
}

bool ShowFormWindow(Handle window, ShowMode mode) {
  int command = SW_SHOW;
  switch (mode) {
    case ShowMode::kHide: command = SW_HIDE; break;
    case ShowMode::kShow: command = SW_SHOW; break;
    case ShowMode::kShowNoActivate: command = SW_SHOWNA; break;
    case ShowMode::kMinimize: command = SW_MINIMIZE; break;
    case ShowMode::kRestore: command = SW_RESTORE; break;
  }
  if (!::IsWindow(Hwnd(window))) return false;
  ::ShowWindow(Hwnd(window), command);
  return true;
}

bool IsWindowShown(Handle window) { return ::IsWindowVisible(Hwnd(window)) != 0; }
bool IsWindowMinimized(Handle window) { return ::IsIconic(Hwnd(window)) != 0; }

bool SetWindowTitle(Handle window, std::u16string_view title) {
  const std::wstring t = Wide(title);
  return ::SetWindowTextW(Hwnd(window), t.c_str()) != 0;
}

Rect GetWindowBounds(Handle window) {
  RECT r = {};
  ::GetWindowRect(Hwnd(window), &r);
  return {r.left, r.top, r.right, r.bottom};
}

bool SetWindowBounds(Handle window, const Rect& bounds) {
  return ::SetWindowPos(Hwnd(window), nullptr, bounds.left, bounds.top, bounds.Width(), bounds.Height(),
                        SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

Size GetClientSize(Handle window) {
  RECT r = {};
  ::GetClientRect(Hwnd(window), &r);
  return {r.right, r.bottom};
}

bool SetClientSize(Handle window, Size size) {
  HWND hwnd = Hwnd(window);
  RECT outer = {}, client = {};
  if (!::GetWindowRect(hwnd, &outer) || !::GetClientRect(hwnd, &client)) return false;
  // The frame as it is now, whatever the style says (the caption may have been removed).
  const int w = size.width + (outer.right - outer.left) - client.right;
  const int h = size.height + (outer.bottom - outer.top) - client.bottom;
  return ::SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

Point ClientToScreen(Handle window, Point point) {
  POINT p = {point.x, point.y};
  ::ClientToScreen(Hwnd(window), &p);
  return {p.x, p.y};
}

bool RemoveWindowCaption(Handle window) {
  HWND hwnd = Hwnd(window);
  const LONG style = ::GetWindowLongW(hwnd, GWL_STYLE);
  ::SetWindowLongW(hwnd, GWL_STYLE, style & static_cast<LONG>(0xFF3FFFFF));
  return ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                        SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

bool SetWindowTopmost(Handle window, bool topmost) {
  return ::SetWindowPos(Hwnd(window), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) != 0;
}

void SetWindowMinTrackSize(Handle window, Size size) {
  if (WindowData* data = DataOf(window)) data->minTrack = size;
}

bool EnableWindowInput(Handle window, bool enabled) {
  ::EnableWindow(Hwnd(window), enabled ? TRUE : FALSE);
  return true;
}

bool IsWindowInputEnabled(Handle window) { return ::IsWindowEnabled(Hwnd(window)) != 0; }
bool SetForegroundWindow(Handle window) { return ::SetForegroundWindow(Hwnd(window)) != 0; }
Handle GetActiveWindow() { return reinterpret_cast<Handle>(::GetActiveWindow()); }
void InvalidateWindow(Handle window) { ::InvalidateRect(Hwnd(window), nullptr, FALSE); }
void UpdateWindowNow(Handle window) { ::UpdateWindow(Hwnd(window)); }
void SetMouseCapture(Handle window) { ::SetCapture(Hwnd(window)); }
void ReleaseMouseCapture() { ::ReleaseCapture(); }
Handle GetMouseCapture() { return reinterpret_cast<Handle>(::GetCapture()); }

void TrackMouseLeave(Handle window) {
  TRACKMOUSEEVENT tme = {};
  tme.cbSize = sizeof(tme);
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = Hwnd(window);
  ::TrackMouseEvent(&tme);
}

Point GetCursorPosition() {
  POINT p = {};
  ::GetCursorPos(&p);
  return {p.x, p.y};
}

void SetWindowCursor(Handle window, CursorShape shape) {
  WindowData* data = DataOf(window);
  if (!data || data->cursor == shape) return;
  data->cursor = shape;
  // Shown at once when the pointer is over the window already.
  POINT p = {};
  ::GetCursorPos(&p);
  if (::WindowFromPoint(p) == Hwnd(window)) ::SetCursor(::LoadCursorW(nullptr, CursorId(shape)));
}

Rect GetWorkArea() {
  RECT r = {};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  return {r.left, r.top, r.right, r.bottom};
}

int ScreenPixelsPerInch() {
  HDC dc = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

Handle CreateDropDownList(Handle parent, std::uint16_t id, const Rect& bounds, const Font& font) {
  HWND hwnd = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                                bounds.left, bounds.top, bounds.Width(), bounds.Height() + kDropHeight, Hwnd(parent),
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  if (hwnd) ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font)), FALSE);
  return reinterpret_cast<Handle>(hwnd);
}

Handle CreateMemo(Handle parent, std::uint16_t id, const Rect& bounds, const Font& font) {
  HWND hwnd = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                    ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                bounds.left, bounds.top, bounds.Width(), bounds.Height(), Hwnd(parent),
                                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  if (hwnd) ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font)), FALSE);
  return reinterpret_cast<Handle>(hwnd);
}

bool SetMemoText(Handle memo, std::u16string_view text) {
  const std::wstring t = Wide(text);
  return ::SetWindowTextW(Hwnd(memo), t.c_str()) != 0;
}

bool SetControlBounds(Handle control, const Rect& bounds) {
  wchar_t name[16] = {};
  ::GetClassNameW(Hwnd(control), name, 16);
  const int extra = ::lstrcmpiW(name, L"COMBOBOX") == 0 ? kDropHeight : 0;
  return ::SetWindowPos(Hwnd(control), nullptr, bounds.left, bounds.top, bounds.Width(), bounds.Height() + extra,
                        SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

bool ShowControl(Handle control, bool visible) {
  ::ShowWindow(Hwnd(control), visible ? SW_SHOWNA : SW_HIDE);
  return true;
}

void SetControlFont(Handle control, const Font& font) {
  ::SendMessageW(Hwnd(control), WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle(font)), TRUE);
}

void DropDownClear(Handle list) { ::SendMessageW(Hwnd(list), CB_RESETCONTENT, 0, 0); }

int DropDownAdd(Handle list, std::u16string_view text) {
  const std::wstring t = Wide(text);
  const LRESULT index = ::SendMessageW(Hwnd(list), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  return index < 0 ? -1 : static_cast<int>(index);
}

bool DropDownSelect(Handle list, int index) {
  const LRESULT r = ::SendMessageW(Hwnd(list), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  return index == -1 || r == index;
}

int DropDownSelection(Handle list) {
  const LRESULT r = ::SendMessageW(Hwnd(list), CB_GETCURSEL, 0, 0);
  return r == CB_ERR ? -1 : static_cast<int>(r);
}

int TrackPopupMenu(Handle owner, std::span<const MenuItem> items, Point at, const Font& font) {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].separator) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT flags = MF_STRING | (items[i].enabled ? 0 : MF_GRAYED);
    ::AppendMenuW(menu, flags, i + 1, Wide(items[i].text));
  }
  const int chosen = static_cast<int>(
      ::TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTBUTTON | TPM_NONOTIFY, at.x, at.y, Hwnd(owner), nullptr));
  // A menu opened for a notification-area icon closes properly only after the owner
  // gets a message of its own (documented for TrackPopupMenu).
  ::PostMessageW(Hwnd(owner), WM_NULL, 0, 0);
  ::DestroyMenu(menu);
  return chosen - 1;
}

int ShowMessageBox(Handle owner, std::u16string_view text, const char16_t* caption, std::uint32_t flags) {
  const std::wstring t = Wide(text);
  return ::MessageBoxW(Hwnd(owner), t.c_str(), reinterpret_cast<const wchar_t*>(caption), flags);
}
}  // namespace os
