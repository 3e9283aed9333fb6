#pragma once
// How the engine waits on the user-interface thread: keep the window alive, then
// sleep. Tests provide their own to count polls without spending the time.
#include <cstdint>

#include "os/ticks.h"

class clIdleWait {
public:
  virtual ~clIdleWait() = default;
  virtual void ProcessPendingMessages() = 0;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// A null wait means the system's.
inline void PumpMessages(clIdleWait* wait) {
  if (wait != nullptr) wait->ProcessPendingMessages(); else os::ProcessPendingMessages();
}
inline void SleepFor(clIdleWait* wait, std::uint32_t milliseconds) {
  if (wait != nullptr) wait->Sleep(milliseconds); else os::Sleep(milliseconds);
}
