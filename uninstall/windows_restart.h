#pragma once
// The final page's restart of Windows.
#include <cstdint>

// Asks Windows to restart; without the shutdown privilege every privilege of the process
// is enabled and it asks once more. 0, or the Windows error of the last request.
std::uint32_t RestartWindowsNow();
