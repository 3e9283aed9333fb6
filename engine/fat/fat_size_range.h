#pragma once
// The partition lengths on which a FAT volume can be planned without changing its type.
#include <cstdint>

#include "engine/volume/volume_geometry.h"

struct FatSizeRange {
  std::uint64_t minSectors = 0;
  std::uint64_t maxSectors = 0;  // inclusive
};

// fatBits is 12, 16 or 32; plan holds the bytesPerSector, reservedSectors, clusterBytes
// and (FAT12/16) rootDirBytes the rebuild plans with, and totalSectors a length the
// type's plan accepts. The answer is the run of lengths around it that the plan accepts
// too (the plan takes larger or smaller clusters to keep the type); false when the plan
// does not accept totalSectors itself.
bool FatPlanSizeRange(std::uint32_t fatBits, const VolumeGeometry& plan, FatSizeRange& range);
