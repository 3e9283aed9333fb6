#pragma once
// The error number of a call that just failed.
#include <cstdint>

#include "os/handle.h"

// LastError, or kErrorCanNotComplete when the system left none: a failure must never be
// reported as 0, which callers take for success.
inline std::uint32_t FailureCode() {
  const std::uint32_t error = os::LastError();
  return error ? error : os::kErrorCanNotComplete;
}
