/*
 * Holds the last error number, separately for each thread, starting at 0.
 */
#include "os/handle.h"

namespace os {
namespace {
thread_local std::uint32_t gLastError = 0;
}
std::uint32_t LastError() { return gLastError; }
void SetLastError(std::uint32_t error) { gLastError = error; }
}  // namespace os
