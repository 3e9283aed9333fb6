/*
 * Hands waiting and messages to the system, through one clock created on first use.
 */
#include "uninstall/setup_clock.h"

#include "os/ticks.h"

void clSetupClock::Sleep(std::uint32_t milliseconds) { os::Sleep(milliseconds); }
void clSetupClock::ProcessMessages() { os::ProcessPendingMessages(); }

clSetupClock& SystemSetupClock() {
  static clSetupClock clock;
  return clock;
}
