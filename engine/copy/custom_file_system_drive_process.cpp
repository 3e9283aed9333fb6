/*
 * Moves clone data to the destination in bounded pieces through one reusable buffer, or hands
 * contiguous stretches to CopyDirect. CopySectors and CopyExtentsTo differ only in the read they
 * give CopyChunks, and CopyExtentsToExtents calls CopyExtentsTo for each destination run that is
 * not sparse. The channels themselves are reached through virtual methods that a derived process
 * supplies. The copies overwrite whatever a caller left in Buffer(). With dryRun set, CopyChunks
 * and the zero writer still check geometry and buffer, then succeed without moving anything.
 */
#include "engine/copy/custom_file_system_drive_process.h"

#include <algorithm>
#include <limits>

#include "base/arith.h"

namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SectorsPerCluster(const VolumeGeometry& g) {
  // Zero tells callers that no cluster can be addressed, because the sector size is missing or the
  // cluster is smaller than a sector.
  return g.bytesPerSector == 0 ? 0 : g.clusterBytes / g.bytesPerSector;
}

// The data-area sector of a destination cluster, or kNoSector when it has none.
std::uint64_t DataSectorOfCluster(const VolumeGeometry& g, std::uint64_t cluster) {
  const std::uint64_t perCluster = SectorsPerCluster(g);
  if (perCluster == 0 || cluster < g.firstCluster) return kNoSector;
  const std::uint64_t index = cluster - g.firstCluster;
  // Keeps the product below from overflowing. With firstCluster 2 and 8 sectors per cluster,
  // cluster 5 gives (5 - 2) * 8 = 24.
  if (index > (kMax64 - 1) / perCluster) return kNoSector;
  return index * perCluster;
}

}  // namespace

bool clCustomFileSystemDriveProcess::WriteDestinationData(std::uint64_t sector, std::span<const std::uint8_t> buffer,
                                                          std::uint32_t count) {
  const VolumeGeometry* g = DestinationGeometry();
  // Tested by subtraction, since the sum itself could wrap around to a low sector.
  if (g == nullptr || sector > kMax64 - g->dataSector) return false;
  return WriteDestinationRaw(sector + g->dataSector, buffer, count);
}

bool clCustomFileSystemDriveProcess::WriteDestinationFats(std::span<const std::uint8_t> buffer) {
  const VolumeGeometry* g = DestinationGeometry();
  if (g == nullptr) return false;
  const std::uint32_t count = g->SectorsIn(g->fatBytes);
  if (g->fat1Sector == 0 || count == 0) return false;
  if (!WriteDestinationRaw(g->fat1Sector, buffer, count)) return false;
  return g->fat2Sector == 0 || WriteDestinationRaw(g->fat2Sector, buffer, count);
}

bool clCustomFileSystemDriveProcess::EnsureBuffer(std::uint64_t bytes) {
  // A buffer that is large enough stays with its old contents, so callers cannot count on zeros
  // and bufferBytes may exceed what they asked for.
  if (buffer && bufferBytes >= bytes) return true;
  // The old block goes before the new one is requested, so the two never take up memory together.
  // After a failure there is no buffer, and bufferBytes is 0 to match.
  buffer.reset();
  bufferBytes = 0;
  if (bytes == 0 || bytes > kMaxBlockSize) return false;
  buffer = AllocBlock<std::uint8_t>(bytes);
  if (!buffer) return false;
  bufferBytes = static_cast<std::uint32_t>(bytes);
  return true;
}

void clCustomFileSystemDriveProcess::FreeBuffers() {
  buffer.reset();
  bufferBytes = 0;
  clusterBitmap.clear();
  clusterBitmap.shrink_to_fit();
  clusterBitmapBytes = 0;
}

// The 1 MiB loop both copies share: `read`(sector offset, count) fills the buffer from the
// source; a count that ends inside a sector still moves that whole sector.
template <typename ReadFn>
bool clCustomFileSystemDriveProcess::CopyChunks(std::uint64_t destinationSector, std::uint64_t byteCount,
                                                clStep* step, ReadFn read) {
  const VolumeGeometry* s = SourceGeometry();
  const VolumeGeometry* d = DestinationGeometry();
  if (s == nullptr || d == nullptr || s->bytesPerSector == 0 || d->bytesPerSector == 0) return false;
  // Held apart from the geometries, so the loop knows them checked.
  const std::uint32_t sourceSectorBytes = s->bytesPerSector;
  const std::uint32_t destinationSectorBytes = d->bytesPerSector;
  // Reads and writes share the buffer, so it takes the larger of the two rounded-up sizes; for
  // sectors of 512 and 4096 bytes both are exactly 1 MiB.
  const std::uint64_t room = std::max(CeilDiv64(kCopyChunkBytes, sourceSectorBytes) * sourceSectorBytes,
                                      CeilDiv64(kCopyChunkBytes, destinationSectorBytes) * destinationSectorBytes);
  if (!EnsureBuffer(room)) return false;
  // Placed after EnsureBuffer, so a dry run still reports a buffer that cannot be had.
  if (dryRun) return true;
  std::uint64_t sourceOffset = 0;
  while (byteCount != 0) {
    const std::uint64_t chunk = std::min<std::uint64_t>(byteCount, kCopyChunkBytes);
    const auto readCount = static_cast<std::uint32_t>(CeilDiv64(chunk, sourceSectorBytes));
    const auto writeCount = static_cast<std::uint32_t>(CeilDiv64(chunk, destinationSectorBytes));
    const std::size_t readBytes = std::size_t{readCount} * sourceSectorBytes;
    const std::size_t writeBytes = std::size_t{writeCount} * destinationSectorBytes;
    if (!read(sourceOffset, readCount)) {
      sourceReadFailed = true;
      return false;
    }
    // The bytes past the read part are left over from earlier use and must not reach the
    // destination. For a last chunk of 700 bytes from 512-byte to 4096-byte sectors, 2 sectors
    // (1024 bytes) are read and 1 is written, so bytes 1024 to 4095 are zeroed.
    if (writeBytes > readBytes) std::fill(buffer.get() + readBytes, buffer.get() + writeBytes, std::uint8_t{0});
    // Progress counts the chunk's own bytes, not the rounded-up sectors, so the total comes to
    // byteCount.
    if (!CountRead(step, chunk)) return false;
    if (!WriteDestinationData(destinationSector, Buffer(), writeCount)) return false;
    if (!CountWritten(step, chunk)) return false;
    // Both positions advance in whole sectors of their own side: a full chunk is 2048 sectors of
    // 512 bytes but 256 of 4096.
    sourceOffset += readCount;
    destinationSector += writeCount;
    byteCount -= chunk;
  }
  return true;
}

bool clCustomFileSystemDriveProcess::CopySectors(std::uint64_t sourceSector, std::uint64_t destinationSector,
                                                 std::uint64_t byteCount, clStep* step) {
  return CopyChunks(destinationSector, byteCount, step, [&](std::uint64_t offset, std::uint32_t count) {
    return ReadSource(sourceSector + offset, Buffer(), count);
  });
}

bool clCustomFileSystemDriveProcess::CopyExtentsTo(const ExtentList& extents, std::uint64_t destinationSector,
                                                   std::uint64_t sourceOffset, std::uint64_t byteCount,
                                                   clStep* step) {
  // The offset counts sectors within the file, not the volume, so a fragmented source still
  // arrives in file order.
  return CopyChunks(destinationSector, byteCount, step, [&](std::uint64_t offset, std::uint32_t count) {
    return ReadSourceExtents(extents, Buffer(), sourceOffset + offset, count);
  });
}

bool clCustomFileSystemDriveProcess::CopyExtentsToExtents(const ExtentList& source, const ExtentList& destination,
                                                          clStep* step) {
  const VolumeGeometry* s = SourceGeometry();
  const VolumeGeometry* d = DestinationGeometry();
  if (s == nullptr || d == nullptr || s->bytesPerSector == 0 || s->clusterBytes == 0 || d->clusterBytes == 0) {
    return false;
  }
  // The stream is the whole source file: counting it in destination clusters would drop
  // data whenever the destination's clusters are larger.
  if (source.totalClusters > kMax64 / s->clusterBytes) return false;
  std::uint64_t remaining = source.totalClusters * s->clusterBytes;
  std::uint64_t consumed = 0;  // bytes of the stream already placed or skipped
  for (const Extent& e : destination.extents()) {
    if (remaining == 0) break;
    // The division comes first so that e.length * clusterBytes cannot overflow. With 10000 bytes
    // remaining and 4096-byte clusters, a run of 2 clusters takes 8192; a following run of 1
    // cluster then takes the last 1808.
    const std::uint64_t share =
        e.length > remaining / d->clusterBytes ? remaining : std::min(remaining, e.length * d->clusterBytes);
    if (!e.sparse()) {
      const std::uint64_t at = DataSectorOfCluster(*d, e.start);
      // The source is read by whole sectors, so a run must begin on one. After a single 512-byte
      // destination cluster, consumed is 512, which a source with 4096-byte sectors cannot start
      // from.
      if (at == kNoSector || consumed % s->bytesPerSector != 0) return false;
      if (!CopyExtentsTo(source, at, consumed / s->bytesPerSector, share, step)) return false;
    }
    // A sparse run advances the stream too, so the runs after it keep their place in the file.
    consumed += share;
    remaining -= share;
  }
  return true;
}

bool clCustomFileSystemDriveProcess::WriteDestinationZeros(std::uint64_t sector, std::uint64_t count, clStep* step) {
  const VolumeGeometry* d = DestinationGeometry();
  if (d == nullptr || d->bytesPerSector == 0 || !EnsureBuffer(kCopyChunkBytes)) return false;
  // A sector larger than the buffer gives 0 here, is raised to 1 and is then refused by the next
  // check. A 1 MiB buffer with 512-byte sectors gives 2048.
  const std::uint64_t perPiece = std::max<std::uint64_t>(1, bufferBytes / d->bytesPerSector);
  if (perPiece * d->bytesPerSector > bufferBytes) return false;
  if (dryRun) return true;
  // One fill serves every piece, because the loop only reads from the buffer.
  std::fill(buffer.get(), buffer.get() + perPiece * d->bytesPerSector, std::uint8_t{0});
  while (count != 0) {
    const auto piece = static_cast<std::uint32_t>(std::min(count, perPiece));
    const std::uint64_t bytes = std::uint64_t{piece} * d->bytesPerSector;
    // Zeros count as read as well, so both totals grow together just as they do in CopyChunks.
    if (!CountRead(step, bytes)) return false;
    if (!WriteDestinationData(sector, Buffer(), piece)) return false;
    if (!CountWritten(step, bytes)) return false;
    sector += piece;
    count -= piece;
  }
  return true;
}

bool clCustomFileSystemDriveProcess::CopyExtentsDirect(const ExtentList& source, const ExtentList& destination,
                                                       clStep* step) {
  const VolumeGeometry* s = SourceGeometry();
  const VolumeGeometry* d = DestinationGeometry();
  if (s == nullptr || d == nullptr) return false;
  // The dock copies sectors, so both sides must count in the same ones.
  const std::uint64_t perSource = SectorsPerCluster(*s);
  if (perSource == 0 || s->bytesPerSector != d->bytesPerSector) return false;
  if (source.totalClusters > kMax64 / perSource) return false;
  const std::uint64_t total = source.totalClusters * perSource;
  std::uint64_t offset = 0;
  while (offset < total) {
    const ExtentMapping from = MapSectorInExtents(*s, source, offset);
    const ExtentMapping to = MapSectorInExtents(*d, destination, offset);
    if (from.sectors == 0 || to.sectors == 0) break;  // nothing more to place
    // Only the stretch contiguous on both sides moves in one round. With 8 sectors left in the
    // source run and 20 in the destination run, the piece is 8, and the next round looks up offset
    // + 8 in both lists.
    const std::uint64_t piece = std::min({from.sectors, to.sectors, total - offset});
    // A hole on both sides needs no work and only advances offset. A source hole over allocated
    // destination clusters is written as zeros, since those clusters may hold old data.
    if (to.location == kNoSector) {
      if (from.location != kNoSector) return false;  // data with nowhere to go
    } else if (from.location == kNoSector) {
      if (!WriteDestinationZeros(to.location, piece, step)) return false;
    } else {
      // The mapped locations are relative to the data area while CopyDirect takes partition
      // sectors, so each side adds its own dataSector. WriteDestinationZeros above takes the
      // relative value as it is.
      if (from.location > kMax64 - s->dataSector || to.location > kMax64 - d->dataSector) return false;
      if (!CopyDirect(from.location + s->dataSector, to.location + d->dataSector, piece, step)) return false;
    }
    offset += piece;
  }
  return true;
}

bool clCustomFileSystemDriveProcess::WriteDestinationClusters(std::uint64_t cluster,
                                                              std::span<const std::uint8_t> data,
                                                              std::uint64_t clusters, clStep* step) {
  const VolumeGeometry* d = DestinationGeometry();
  if (d == nullptr) return false;
  const std::uint64_t perCluster = SectorsPerCluster(*d);
  std::uint64_t sector = DataSectorOfCluster(*d, cluster);
  // The order matters: a clusterBytes of zero makes DataSectorOfCluster return kNoSector, so the
  // division after it is never by zero. Dividing also avoids an overflow that clusters *
  // clusterBytes could have.
  if (sector == kNoSector || clusters > data.size() / d->clusterBytes) return false;
  // Clusters of 64 KiB go 16 at a time; a cluster larger than 1 MiB still goes whole, one per
  // write.
  const std::uint64_t perChunk = std::max<std::uint64_t>(1, kCopyChunkBytes / d->clusterBytes);
  std::size_t at = 0;
  while (clusters != 0) {
    const std::uint64_t n = std::min(clusters, perChunk);
    const std::uint64_t bytes = n * d->clusterBytes;
    if (!WriteDestinationData(sector, data.subspan(at, static_cast<std::size_t>(bytes)),
                              static_cast<std::uint32_t>(n * perCluster))) {
      return false;
    }
    if (!CountWritten(step, bytes)) return false;
    sector += n * perCluster;
    at += static_cast<std::size_t>(bytes);
    clusters -= n;
  }
  return true;
}

namespace {

// The partition sector of byte `offset` from destination cluster `cluster`, with the
// sectors `bytes` covers; kNoSector unless both are whole sectors.
std::uint64_t DestinationSectorAt(const VolumeGeometry& g, std::uint64_t cluster, std::uint64_t offset,
                                  std::size_t bytes, std::uint32_t& count) {
  // With firstCluster 2, 4096-byte clusters, 512-byte sectors and dataSector 100, cluster 5 at
  // offset 1024 lies at 100 + 24 + 2 = 126, and 1024 bytes make count 2.
  if (g.bytesPerSector == 0 || offset % g.bytesPerSector != 0 || bytes % g.bytesPerSector != 0) return kNoSector;
  const std::uint64_t sectors = bytes / g.bytesPerSector;
  const std::uint64_t at = DataSectorOfCluster(g, cluster);
  if (at == kNoSector || sectors > 0xFFFFFFFFu || at > kMax64 - g.dataSector - offset / g.bytesPerSector) {
    return kNoSector;
  }
  count = static_cast<std::uint32_t>(sectors);
  return g.dataSector + at + offset / g.bytesPerSector;
}

}  // namespace

bool clCustomFileSystemDriveProcess::WriteDestinationAt(std::uint64_t cluster, std::uint64_t offset,
                                                        std::span<const std::uint8_t> data, clStep* step) {
  const VolumeGeometry* d = DestinationGeometry();
  std::uint32_t count = 0;
  const std::uint64_t sector = d == nullptr ? kNoSector : DestinationSectorAt(*d, cluster, offset, data.size(), count);
  if (sector == kNoSector) return false;
  // The address has been checked by now, so a bad cluster or a partial sector fails a dry run as
  // well.
  if (dryRun) return true;
  return WriteDestinationRaw(sector, data, count) && CountWritten(step, data.size());
}

bool clCustomFileSystemDriveProcess::ReadDestinationAt(std::uint64_t cluster, std::uint64_t offset,
                                                       std::span<std::uint8_t> data) {
  const VolumeGeometry* d = DestinationGeometry();
  std::uint32_t count = 0;
  const std::uint64_t sector = d == nullptr ? kNoSector : DestinationSectorAt(*d, cluster, offset, data.size(), count);
  // A dry run has written nothing that could be read back, so this returns false then and data
  // stays untouched; callers must not take that for a disk error.
  return sector != kNoSector && !dryRun && ReadDestinationRaw(sector, data, count);
}
