#pragma once
// The product's version number, a build constant shown as "Ver 1.07.02" (FormatVersion
// of base/format.h) by the programs and printed by the command-line tools.
#include <cstdint>

inline constexpr std::int32_t kProductVersion = 10702;
