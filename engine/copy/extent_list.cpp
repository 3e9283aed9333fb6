#include "engine/copy/extent_list.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/alloc.h"
#include "engine/copy/custom_drive_read.h"

namespace {
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SectorsPerCluster(const VolumeGeometry& g) {
  return g.bytesPerSector == 0 ? 0 : g.clusterBytes / g.bytesPerSector;
}
}  // namespace

bool ExtentList::Allocate(std::uint32_t count) {
  Clear();
  try {
    extents_.reserve(count);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  capacity_ = count;
  return true;
}

bool ExtentList::Add(std::uint64_t start, std::uint64_t length) {
  if (extents_.size() >= capacity_ || length > kMax64 - totalClusters) return false;
  extents_.push_back({length, start});  // within the reserved room: cannot throw
  totalClusters += length;
  return true;
}

void ExtentList::Clear() {
  extents_.clear();
  extents_.shrink_to_fit();
  capacity_ = 0;
  totalClusters = 0;
  byteLength = 0;
}

ExtentMapping MapSectorInExtents(const VolumeGeometry& geometry, const ExtentList& extents, std::uint64_t offset) {
  const std::uint64_t perCluster = SectorsPerCluster(geometry);
  if (perCluster == 0) return {};
  const std::uint64_t k = offset / perCluster;
  const std::uint64_t within = offset - k * perCluster;
  std::uint64_t before = 0;
  for (const Extent& e : extents.extents()) {
    if (k - before < e.length) {
      const std::uint64_t intoExtent = k - before;
      // Sectors to the extent's end; an extent too long to count in sectors reports as
      // many as fit.
      const std::uint64_t left = e.length - intoExtent;
      const std::uint64_t sectors = left > kMax64 / perCluster ? kMax64 : left * perCluster - within;
      if (e.sparse()) return {sectors, kNoSector};
      if (e.start < geometry.firstCluster) return {};
      const std::uint64_t cluster = e.start - geometry.firstCluster;
      if (intoExtent > kMax64 - cluster) return {};
      const std::uint64_t index = cluster + intoExtent;
      if (index > (kMax64 - within) / perCluster) return {};
      return {sectors, index * perCluster + within};
    }
    before += e.length;  // the lengths' sum fits: Add checked it
  }
  return {};
}

bool ReadExtentSectors(clCustomDriveRead& channel, const ExtentList& extents, std::span<std::uint8_t> buffer,
                       std::uint64_t offset, std::uint32_t count) {
  const std::uint32_t bps = channel.geometry.bytesPerSector;
  if (bps == 0 || std::uint64_t{count} * bps > buffer.size()) return false;
  std::uint32_t done = 0;
  while (done < count) {
    if (offset + done < offset) return false;
    const ExtentMapping m = MapSectorInExtents(channel.geometry, extents, offset + done);
    if (m.sectors == 0) return false;
    const std::uint32_t piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, m.sectors));
    std::span<std::uint8_t> at = buffer.subspan(std::size_t{done} * bps, std::size_t{piece} * bps);
    if (m.location == kNoSector) {
      std::fill(at.begin(), at.end(), std::uint8_t{0});
    } else if (!channel.ReadData(m.location, at, piece)) {
      return false;
    }
    done += piece;
  }
  return true;
}

bool ReadExtentData(clCustomDriveRead& channel, const ExtentList& extents, std::vector<std::uint8_t>& data) {
  data.clear();
  const std::uint64_t perCluster = SectorsPerCluster(channel.geometry);
  if (perCluster == 0) return false;
  if (extents.totalClusters > kMaxBlockSize / channel.geometry.clusterBytes) return false;
  const std::uint64_t sectors = extents.totalClusters * perCluster;
  try {
    data.assign(static_cast<std::size_t>(sectors * channel.geometry.bytesPerSector), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The buffer bound keeps the sector count well inside 32 bits.
  if (!ReadExtentSectors(channel, extents, data, 0, static_cast<std::uint32_t>(sectors))) {
    data.clear();
    data.shrink_to_fit();
    return false;
  }
  return true;
}
