/*
 * Tick counts and sleeps follow the host's real clock, while message processing serves the
 * simulated windows without moving their clock.
 */
#include "os/ticks.h"

#include "os/sim/sim_windows.h"

#include <chrono>
#include <thread>

namespace os {
std::uint32_t TickCount() {
  using namespace std::chrono;
  // The cast wraps after 2^32 ms, about 49.7 days.
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
void Sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
void ProcessPendingMessages() { os::sim::RunPendingMessages(); }
}  // namespace os
