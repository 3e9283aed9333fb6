#pragma once
// How a device waits before it tries a failed request again. Tests give their own to
// count the pauses without spending the time.
#include <cstdint>

class clRetryWait {
public:
  virtual ~clRetryWait() = default;
  virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// A null wait means the system's sleep.
void RetrySleep(clRetryWait* wait, std::uint32_t milliseconds);
