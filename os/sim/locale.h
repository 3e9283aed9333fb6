#pragma once
// The simulated machine's locale.
#include <cstdint>

namespace os::sim {
// The locale SystemDefaultLcid answers with; 1033 (English, United States) until set.
void SetSystemLcid(std::uint32_t lcid);
}  // namespace os::sim
