#pragma once
// The sector-for-sector strategy, for exFAT, unknown and unformatted partitions.
#include <cstdint>

#include "engine/copy/custom_drive_clone.h"

// The copy unit, stored as both geometries' clusterBytes.
inline constexpr std::uint32_t RAW_UNIT_BYTES = 32768;

class clUnknownDriveClone : public clCustomDriveClone {
public:
  using clCustomDriveClone::clCustomDriveClone;

  // Refuses a destination shorter than the source: the copy would lose its end.
  std::uint32_t Prepare() override;
  // Every sector; the first one last, so a half-copied volume is not recognised.
  std::uint32_t Run() override;
};
