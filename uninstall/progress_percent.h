#pragma once
// The share of the uninstall list's work done, as the progress page shows it.
#include <cstdint>

// done * 100 / total in floating point, kept as a single-precision float and truncated
// toward zero, so that 12 of 26 units show 46; 0 for no work at all.
int ProgressPercent(std::int64_t done, std::int64_t total);
