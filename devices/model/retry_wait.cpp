#include "devices/model/retry_wait.h"

#include "os/ticks.h"

void RetrySleep(clRetryWait* wait, std::uint32_t milliseconds) {
  if (wait != nullptr) wait->Sleep(milliseconds); else os::Sleep(milliseconds);
}
