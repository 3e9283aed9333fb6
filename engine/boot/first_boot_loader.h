#pragma once
// The first-boot loader image the program carries, and the mark it leaves in a sector 0.
#include <cstdint>
#include <span>

inline constexpr const char* kFirstBootLoaderResourceType = "BINRES";
inline constexpr std::uint32_t kFirstBootLoaderResource = 21400;

// The program's loader image; empty when the program has none or the one it has is not
// a loader of the expected layout (so it is never written to a disk).
std::span<const std::uint8_t> FirstBootLoaderImage();

// Whether a sector (at least the loader's length) carries the loader's signature.
bool HasFirstBootLoader(std::span<const std::uint8_t> sector);
