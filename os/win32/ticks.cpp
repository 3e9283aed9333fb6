/*
 * Passes tick count and sleep through to Windows and empties the calling thread's message queue
 * without waiting.
 */
#include "os/ticks.h"

#include <windows.h>

namespace os {
std::uint32_t TickCount() { return ::GetTickCount(); }
void Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }
void ProcessPendingMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}
}  // namespace os
