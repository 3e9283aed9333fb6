#pragma once
#include <cstddef>

namespace os {
// Fills out with count bytes from the system's own random source; false when it has none
// or it failed, out then being unspecified.
bool RandomBytes(void* out, std::size_t count);
}  // namespace os
