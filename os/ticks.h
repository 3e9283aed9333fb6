#pragma once
#include <cstdint>

namespace os {
// Milliseconds since an arbitrary start; wraps after about 49.7 days like GetTickCount.
std::uint32_t TickCount();
void Sleep(std::uint32_t milliseconds);
// Lets the user interface handle what is pending, so long work keeps the window alive.
void ProcessPendingMessages();
}  // namespace os
