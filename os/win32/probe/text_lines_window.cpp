/*
 * Draws sample lines in a window and signals a script through files in one folder.
 * ShowTextLinesWindow keeps the state on its stack and passes its address to WindowProc at
 * creation. The first finished paint writes "ready", while a timer looks for "done" until it
 * appears or the polls run out. Either way the window is destroyed, which ends the message loop
 * and lets the result be returned.
 */
#include "os/win32/probe/text_lines_window.h"

#include <windows.h>

#include <cstdio>

namespace os::win32 {
namespace {
static_assert(sizeof(wchar_t) == sizeof(char16_t));

constexpr int kLineHeight = 36;
constexpr int kMargin = 12;
constexpr int kClientWidth = 640;
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 100;
// The poll after the 600th ends the wait: 601 times 100 ms is about a minute.
constexpr int kMaxPolls = 600;

struct WindowState {
  // Borrowed from the caller, who waits inside ShowTextLinesWindow while the window uses it.
  const std::vector<SampleLine>* lines;
  std::string folder;
  bool readyWritten = false;
  int polls = 0;
  int result = 0;
};

bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteReady(HWND window, const WindowState& state) {
  RECT client;
  ::GetClientRect(window, &client);
  // A client rectangle starts at 0,0, so its right and bottom are already width and height; only
  // the origin needs converting to the screen.
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  const std::string path = state.folder + "\\ready";
  const std::string tmp = path + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fprintf(f, "%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    std::fclose(f);
    // The script polls for the name: it must never see a half-written file.
    ::MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

void Paint(HWND window, const WindowState& state) {
  PAINTSTRUCT ps;
  // BeginPaint also marks the area as painted; without it WM_PAINT would keep coming.
  HDC dc = ::BeginPaint(window, &ps);
  RECT client;
  ::GetClientRect(window, &client);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  int top = kMargin;
  for (const SampleLine& line : *state.lines) {
    // Tahoma, as the programs' windows use; CJK comes through the system's font links.
    HFONT font = ::CreateFontW(-22, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, line.charset, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    // The old font must be selected again before DeleteObject, which cannot free a font still in
    // use by the device context.
    HGDIOBJ old = ::SelectObject(dc, font);
    RECT row{kMargin, top, client.right - kMargin, top + kLineHeight};
    ::DrawTextW(dc, reinterpret_cast<const wchar_t*>(line.text.c_str()), static_cast<int>(line.text.size()), &row,
                DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    top += kLineHeight;
  }
  ::EndPaint(window, &ps);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages sent before WM_NCCREATE has stored the pointer, so the handlers check it.
  auto* state = reinterpret_cast<WindowState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_PAINT:
      if (!state) break;
      Paint(window, *state);
      // GDI may hold back drawing in a batch. It is flushed first, so that a screenshot taken on
      // the signal shows the text. Later repaints write nothing.
      if (!state->readyWritten) {
        ::GdiFlush();
        WriteReady(window, *state);
        state->readyWritten = true;
      }
      return 0;
    case WM_TIMER:
      if (state && wParam == kPollTimer) {
        if (FileExists(state->folder + "\\done")) {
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

int ShowTextLinesWindow(const std::vector<SampleLine>& lines, const std::string& folder) {
  WindowState state{&lines, folder};
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = L"KvTextLines";
  if (!::RegisterClassW(&wc)) return 1;

  // The client height follows the rows of Paint: three lines need 2 * 12 + 3 * 36 = 132 pixels.
  // AdjustWindowRect then adds caption and borders.
  RECT frame{0, 0, kClientWidth, 2 * kMargin + kLineHeight * static_cast<int>(lines.size())};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  ::AdjustWindowRect(&frame, style, FALSE);
  HWND window = ::CreateWindowExW(0, wc.lpszClassName, L"Kestovar texts", style | WS_VISIBLE, 20, 20,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                  &state);
  if (!window) return 1;
  ::SetTimer(window, kPollTimer, kPollMs, nullptr);
  ::UpdateWindow(window);
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return state.result;
}
}  // namespace os::win32
