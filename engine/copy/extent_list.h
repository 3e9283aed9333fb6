#pragma once
// The clusters of one file or structure as packed extents, in file order, and the reads
// that follow them.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/volume/volume_geometry.h"

class clCustomDriveRead;

// An extent's start when it has no clusters: it reads as zeros.
inline constexpr std::uint64_t kSparseStart = ~std::uint64_t{0};

struct Extent {
  std::uint64_t length = 0;  // clusters
  std::uint64_t start = 0;   // first cluster number, or kSparseStart
  bool sparse() const { return start == kSparseStart; }
};

class ExtentList {
public:
  // Room for exactly count extents, dropping what the list held; false when memory ran
  // out (the list is then empty). Lists are built by counting first, then filling.
  bool Allocate(std::uint32_t count);
  // Appends within the allocated count; false past it or when totalClusters would wrap.
  bool Add(std::uint64_t start, std::uint64_t length);
  void Clear();

  std::uint32_t count() const { return static_cast<std::uint32_t>(extents_.size()); }
  const Extent& operator[](std::uint32_t i) const { return extents_[i]; }
  std::span<const Extent> extents() const { return extents_; }

  std::uint64_t totalClusters = 0;  // sum of the extents' lengths, sparse ones included
  std::uint64_t byteLength = 0;     // file size, or totalClusters x cluster size

private:
  std::vector<Extent> extents_;
  std::uint32_t capacity_ = 0;
};

struct ExtentMapping {
  std::uint64_t sectors = 0;          // contiguous sectors from the offset to the extent's end; 0 = none
  std::uint64_t location = kNoSector; // data-area-relative sector; kNoSector for a sparse piece
};

// Where sector `offset` of the file lies. Past the last extent, or for an extent whose
// clusters cannot be data-area sectors, the answer holds 0 sectors.
ExtentMapping MapSectorInExtents(const VolumeGeometry& geometry, const ExtentList& extents, std::uint64_t offset);

// count sectors of the file from sector `offset` into buffer (sparse pieces as zeros);
// false when the buffer is short, the file ends first or a read fails.
bool ReadExtentSectors(clCustomDriveRead& channel, const ExtentList& extents, std::span<std::uint8_t> buffer,
                       std::uint64_t offset, std::uint32_t count);

// The whole file's clusters in a buffer of totalClusters x cluster size; empty on failure
// (data is then cleared).
bool ReadExtentData(clCustomDriveRead& channel, const ExtentList& extents, std::vector<std::uint8_t>& data);
