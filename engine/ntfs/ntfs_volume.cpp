#include "engine/ntfs/ntfs_volume.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/copy/drive_kestovar_process.h"
#include "engine/ntfs/ntfs_result.h"

namespace {
// Metadata moves in pieces no larger than the copy chunk.
constexpr std::uint32_t kMaxPieceBytes = kCopyChunkBytes;
}

bool clNtfsVolume::ReadMeta(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
  return source.ReadData(sector, buffer, count);
}

bool clNtfsVolume::Read(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
  return metaCache.Read(sector, buffer, count) || ReadMeta(sector, buffer, count);
}

std::uint64_t clNtfsVolume::VolumeClusters() const {
  const VolumeGeometry& g = geometry();
  if (g.bytesPerSector == 0 || g.clusterBytes < g.bytesPerSector) return 0;
  return g.totalSectors / (g.clusterBytes / g.bytesPerSector);
}

bool clNtfsProcessVolume::ReadMeta(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
  return process_.ReadSourceMeta(sector, buffer, count);
}

bool clNtfsProcessVolume::PeekMeta(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
  return process_.PeekSourceMeta(sector, buffer, count);
}

bool ReadMetaSectors(clNtfsVolume& volume, const ExtentList& extents, std::span<std::uint8_t> buffer,
                     std::uint64_t offset, std::uint32_t count) {
  const std::uint32_t bps = volume.geometry().bytesPerSector;
  if (bps == 0 || std::uint64_t{count} * bps > buffer.size()) return false;
  const std::uint32_t maxPiece = std::max<std::uint32_t>(1, kMaxPieceBytes / bps);
  struct Piece {
    std::uint64_t location;
    std::uint32_t done;
    std::uint32_t sectors;
  };
  // A structure whose runs lie out of disk order (a folder's allocation grown over time)
  // is read in disk order: the same bytes without a seek back for each run.
  std::vector<Piece> pieces;
  std::uint32_t done = 0;
  try {
    while (done < count) {
      if (offset + done < offset) return false;
      const ExtentMapping m = MapSectorInExtents(volume.geometry(), extents, offset + done);
      if (m.sectors == 0) return false;
      const std::uint32_t piece =
          static_cast<std::uint32_t>(std::min<std::uint64_t>({count - done, m.sectors, maxPiece}));
      const std::span<std::uint8_t> at = buffer.subspan(std::size_t{done} * bps, std::size_t{piece} * bps);
      if (m.location == kNoSector) {
        std::fill(at.begin(), at.end(), std::uint8_t{0});
      } else {
        pieces.push_back({m.location, done, piece});
      }
      done += piece;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.location < b.location; });
  for (const Piece& p : pieces) {
    if (!volume.Read(p.location, buffer.subspan(std::size_t{p.done} * bps, std::size_t{p.sectors} * bps), p.sectors)) {
      return false;
    }
  }
  return true;
}

std::uint32_t ReadMetaData(clNtfsVolume& volume, const ExtentList& extents, std::uint64_t bytes,
                           std::uint64_t allocated, NtfsData& out) {
  out = NtfsData{};
  const VolumeGeometry& g = volume.geometry();
  if (g.bytesPerSector == 0 || g.clusterBytes == 0 || allocated < bytes) return NTFS_INVALID;
  if (allocated > kMaxNtfsBufferBytes) return NTFS_NO_MEMORY;
  if (extents.totalClusters < (bytes + g.clusterBytes - 1) / g.clusterBytes) return NTFS_INVALID;
  const std::uint64_t sectors = (bytes + g.bytesPerSector - 1) / g.bytesPerSector;
  // Whole sectors are read; the last one may reach past `allocated`, so stage it apart.
  const std::uint64_t whole = std::min<std::uint64_t>(sectors, allocated / g.bytesPerSector);
  NtfsData data;
  if (allocated > 0) {
    data.block = AllocBlock<std::uint8_t>(allocated);
    if (!data.block) return NTFS_NO_MEMORY;
  }
  data.allocated = static_cast<std::uint32_t>(allocated);
  data.size = static_cast<std::uint32_t>(bytes);
  if (whole > 0 && !ReadMetaSectors(volume, extents, data.all(), 0, static_cast<std::uint32_t>(whole))) {
    return NTFS_READ_FAILED;
  }
  if (whole < sectors) {
    BlockPtr<std::uint8_t> last = AllocBlock<std::uint8_t>(g.bytesPerSector);
    if (!last) return NTFS_NO_MEMORY;
    const std::span<std::uint8_t> sector(last.get(), g.bytesPerSector);
    if (!ReadMetaSectors(volume, extents, sector, whole, 1)) return NTFS_READ_FAILED;
    const std::uint64_t at = whole * g.bytesPerSector;
    std::memcpy(data.block.get() + at, sector.data(), static_cast<std::size_t>(allocated - at));
  }
  out = std::move(data);
  return NTFS_OK;
}
