/*
 * Ticks come from the host's steady clock plus the total of skipped sleeps, separate from the
 * message clock, so sleeping fires no window timers.
 */
#include "os/ticks.h"

#include "os/sim/sim_windows.h"

#include <chrono>
#include <thread>

namespace {
bool gSkipSleep = false;
std::uint64_t gSkipped = 0;  // milliseconds slept while skipping
}  // namespace

namespace os::sim {
// The skipped total is kept when skipping ends, so ticks do not jump back.
void SetSleepSkipping(bool skip) { gSkipSleep = skip; }
}  // namespace os::sim

namespace os {
std::uint32_t TickCount() {
  using namespace std::chrono;
  const auto now = static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  return static_cast<std::uint32_t>(now + gSkipped);
}
void Sleep(std::uint32_t milliseconds) {
  if (gSkipSleep) {
    gSkipped += milliseconds;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
void ProcessPendingMessages() { os::sim::RunPendingMessages(); }
}  // namespace os
