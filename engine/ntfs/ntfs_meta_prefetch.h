#pragma once
// The metadata both walks read, gathered into the volume's cache before the first of them:
// the MFT's records in one ascending sweep, then every folder's index allocation, every
// attribute list, the volume bitmap and the log file's restart area in a second one,
// sorted by cluster, so that the folder-order walks find them in memory.
#include <cstdint>

class clNtfsVolume;

// Fills volume.metaCache up to `budget` bytes (less when its shared budget has less left) through the volume's PeekMeta; what does not
// fit, or cannot be read, is left to the walks' own reads. Every run list is decoded
// against the volume's clusters before anything is read from it.
void PrefetchNtfsMetadata(clNtfsVolume& volume, std::uint64_t budget);
