#include "os/win32/probe/probe_window.h"

#include <windows.h>

#include <cstdio>

namespace os::win32 {
namespace {
static_assert(sizeof(wchar_t) == sizeof(char16_t));

constexpr int kStripHeight = 28;
constexpr int kLineTop = 44;
constexpr int kLineHeight = 26;
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 100;
constexpr int kMaxPolls = 1200;

struct ProbeState {
  const ProbeWindowLayout* layout;
  std::string folder;
  HBITMAP title = nullptr;
  bool readyWritten = false;
  bool dragging = false;
  POINT press{};
  RECT atPress{};
  int polls = 0;
  int result = 1;
};

const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Report(HWND window, const ProbeState& state, const char* name) {
  RECT r;
  ::GetWindowRect(window, &r);
  const std::string path = state.folder + "\\" + name;
  const std::string tmp = path + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    std::fclose(f);
    // The script polls for the name: it must never see a half-written file.
    ::MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

// The pictures carry straight alpha; the strip is black, so the colour times alpha is the
// picture already drawn on it.
HBITMAP LoadOnBlack(std::uint32_t id) {
  auto* bitmap = static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0,
                                                   0, LR_CREATEDIBSECTION));
  DIBSECTION dib;
  if (!bitmap || ::GetObjectW(bitmap, sizeof dib, &dib) != sizeof dib || dib.dsBm.bmBitsPixel != 32) return bitmap;
  auto* bytes = static_cast<BYTE*>(dib.dsBm.bmBits);
  const LONG count = dib.dsBm.bmWidth * dib.dsBm.bmHeight;
  for (LONG i = 0; i < count; ++i, bytes += 4)
    for (int c = 0; c < 3; ++c) bytes[c] = static_cast<BYTE>(bytes[c] * bytes[3] / 255);
  return bitmap;
}

void Paint(HWND window, const ProbeState& state) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(window, &ps);
  RECT client;
  ::GetClientRect(window, &client);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  RECT strip{0, 0, client.right, kStripHeight};
  ::FillRect(dc, &strip, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  BITMAP bm;
  if (state.title && ::GetObjectW(state.title, sizeof bm, &bm)) {
    HDC source = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(source, state.title);
    ::BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
  }
  HFONT font = ::CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  HGDIOBJ oldFont = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0x01, 0x2C, 0x1A));
  int top = kLineTop;
  for (const std::u16string& line : state.layout->lines) {
    RECT row{16, top, client.right - 16, top + kLineHeight};
    ::DrawTextW(dc, Wide(line), static_cast<int>(line.size()), &row, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    top += kLineHeight;
  }
  ::SelectObject(dc, oldFont);
  ::DeleteObject(font);
  ::EndPaint(window, &ps);
}

// The move zone: the window follows the pointer by how far it is from where it was
// pressed, so the pressed point stays under the pointer.
void Follow(HWND window, const ProbeState& state, LPARAM lParam) {
  RECT r;
  ::GetWindowRect(window, &r);
  const int dx = static_cast<short>(LOWORD(lParam)) - state.press.x;
  const int dy = static_cast<short>(HIWORD(lParam)) - state.press.y;
  if (dx || dy) ::SetWindowPos(window, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<ProbeState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  if (!state) return ::DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      Paint(window, *state);
      if (!state->readyWritten) {
        ::GdiFlush();
        Report(window, *state, "ready");
        state->readyWritten = true;
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (static_cast<short>(HIWORD(lParam)) < kStripHeight) {
        state->dragging = true;
        state->press = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::GetWindowRect(window, &state->atPress);
        ::SetCapture(window);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (state->dragging && (wParam & MK_LBUTTON)) Follow(window, *state, lParam);
      return 0;
    case WM_LBUTTONUP:
      if (state->dragging) {
        state->dragging = false;
        Follow(window, *state, lParam);
        ::ReleaseCapture();
        RECT now;
        ::GetWindowRect(window, &now);
        if (now.left != state->atPress.left || now.top != state->atPress.top) Report(window, *state, "moved");
      }
      return 0;
    case WM_CAPTURECHANGED:
      state->dragging = false;
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        state->result = 0;
        ::DestroyWindow(window);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kPollTimer) {
        if (FileExists(state->folder + "\\done")) {
          state->result = 3;
          ::DestroyWindow(window);
        } else if (++state->polls > kMaxPolls) {
          state->result = 2;
          ::DestroyWindow(window);
        }
      }
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

int RunProbeWindow(const ProbeWindowLayout& layout, const std::string& folder) {
  ProbeState state{&layout, folder};
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  if (layout.titleBitmap) state.title = LoadOnBlack(layout.titleBitmap);
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = L"KvProbeWindow";
  if (!::RegisterClassW(&wc)) return 1;
  HWND window = ::CreateWindowExW(0, wc.lpszClassName, Wide(layout.title), WS_POPUP | WS_VISIBLE, 60, 60,
                                  layout.clientWidth, layout.clientHeight, nullptr, nullptr, instance, &state);
  if (!window) return 1;
  ::SetTimer(window, kPollTimer, kPollMs, nullptr);
  ::UpdateWindow(window);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  if (state.title) ::DeleteObject(state.title);
  return state.result;
}
}  // namespace os::win32
