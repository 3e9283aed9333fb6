#pragma once
// The access check Windows makes on every control request before a driver sees it: the
// code's access bits against the rights the handle was opened with.
#include <cstdint>

namespace os::sim::detail {
// Whether a handle opened with openAccess (GENERIC_* or FILE_*_DATA rights) may send code.
bool HandleGrantsControl(std::uint32_t openAccess, std::uint32_t code);
}  // namespace os::sim::detail
