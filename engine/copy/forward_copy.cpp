#include "engine/copy/forward_copy.h"

#include <algorithm>
#include <new>
#include <span>

#include "base/alloc.h"
#include "base/arith.h"
#include "engine/copy/clone_result.h"
#include "engine/copy/custom_file_system_drive_process.h"

bool clForwardCopy::SetOwner(const clReadOwner& owner, std::u16string_view path, bool kept) {
  owner_ = kNoOwner;
  if (!kept) return true;
  if (!owners_.IsLast(owner, path)) {
    if (owners_.size() >= kNoOwner) return true;
    if (!owners_.Append(owner, path)) return false;
  }
  owner_ = static_cast<std::uint32_t>(owners_.size() - 1);
  return true;
}

bool clForwardCopy::Add(std::uint64_t from, std::uint64_t to, std::uint64_t bytes) {
  if (bytes == 0) return true;
  try {
    // A piece that continues the previous one on both sides is the same run.
    if (!pieces_.empty()) {
      Piece& last = pieces_.back();
      if (last.from + last.bytes == from && last.to + last.bytes == to && last.owner == owner_) {
        last.bytes += bytes;
        return true;
      }
    }
    pieces_.push_back({from, to, bytes, owner_});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::uint32_t clForwardCopy::AddExtents(const VolumeGeometry& s, const VolumeGeometry& d, const ExtentList& source,
                                        const ExtentList& destination) {
  const std::uint64_t cluster = s.clusterBytes;
  if (cluster == 0 || d.clusterBytes != cluster || s.bytesPerSector == 0 || d.bytesPerSector == 0 ||
      cluster % s.bytesPerSector != 0 || cluster % d.bytesPerSector != 0) {
    return CLONE_BAD_ARGUMENT;
  }
  const std::uint64_t maxClusters = ~std::uint64_t{0} / cluster;
  const std::span<const Extent> from = source.extents(), to = destination.extents();
  // Checked whole first, so that a refused pair leaves nothing queued.
  for (int pass = 0; pass < 2; ++pass) {
    std::size_t i = 0, j = 0;
    std::uint64_t intoSource = 0, intoDestination = 0;
    while (i < from.size() && j < to.size()) {
      const Extent& a = from[i];
      const Extent& b = to[j];
      const std::uint64_t n = std::min(a.length - intoSource, b.length - intoDestination);
      if (!b.sparse()) {
        if (a.sparse()) return CLONE_BAD_ARGUMENT;  // zeros to write, not data to read
        if (a.start < s.firstCluster || b.start < d.firstCluster || a.start - s.firstCluster > maxClusters ||
            b.start - d.firstCluster > maxClusters || intoSource > maxClusters - (a.start - s.firstCluster) ||
            intoDestination > maxClusters - (b.start - d.firstCluster) || n > maxClusters) {
          return CLONE_BAD_ARGUMENT;
        }
        const std::uint64_t fromCluster = a.start - s.firstCluster + intoSource;
        const std::uint64_t toCluster = b.start - d.firstCluster + intoDestination;
        if (fromCluster > maxClusters - n || toCluster > maxClusters - n) return CLONE_BAD_ARGUMENT;
        if (pass == 1 && !Add(fromCluster * cluster, toCluster * cluster, n * cluster)) return CLONE_NO_MEMORY;
      }
      intoSource += n;
      intoDestination += n;
      if (intoSource == a.length) {
        ++i;
        intoSource = 0;
      }
      if (intoDestination == b.length) {
        ++j;
        intoDestination = 0;
      }
      if (n == 0) return CLONE_BAD_ARGUMENT;  // an empty extent: no progress to make
    }
  }
  return CLONE_OK;
}

std::uint32_t clForwardCopy::AddFile(const VolumeGeometry& s, const VolumeGeometry& d, const ExtentList& source,
                                     std::uint64_t toSector) {
  const std::uint64_t cluster = s.clusterBytes, sector = s.bytesPerSector;
  // With sectors of other sizes the last one is cut differently on each side.
  if (sector == 0 || d.bytesPerSector != sector || cluster == 0 || cluster % sector != 0) return CLONE_BAD_ARGUMENT;
  const std::uint64_t maxClusters = ~std::uint64_t{0} / cluster;
  if (source.totalClusters > maxClusters || source.byteLength > source.totalClusters * cluster ||
      toSector > ~std::uint64_t{0} / sector) {
    return CLONE_BAD_ARGUMENT;
  }
  const std::uint64_t bytes = CeilDiv64(source.byteLength, sector) * sector;
  // Checked whole first, so that a refused file leaves nothing queued.
  for (int pass = 0; pass < 2; ++pass) {
    std::uint64_t left = bytes, to = toSector * sector;
    for (const Extent& e : source.extents()) {
      if (left == 0) break;
      if (e.sparse() || e.start < s.firstCluster || e.start - s.firstCluster > maxClusters - e.length) {
        return CLONE_BAD_ARGUMENT;
      }
      const std::uint64_t n = std::min(left, e.length * cluster);
      if (to > ~std::uint64_t{0} - n) return CLONE_BAD_ARGUMENT;
      if (pass == 1 && !Add((e.start - s.firstCluster) * cluster, to, n)) return CLONE_NO_MEMORY;
      to += n;
      left -= n;
    }
    if (left != 0) return CLONE_BAD_ARGUMENT;
  }
  return CLONE_OK;
}

void clForwardCopy::Clear() {
  pieces_.clear();
  pieces_.shrink_to_fit();
  requests_.clear();
  requests_.shrink_to_fit();
  held_.clear();
  held_.shrink_to_fit();
  owners_.Clear();
  lost_.clear();
  lost_.shrink_to_fit();
  owner_ = kNoOwner;
}

void clForwardCopy::NameLosses(clCustomFileSystemDriveProcess& process, const Request& request,
                               std::uint64_t sectorBytes) {
  for (const std::uint64_t sector : lost_) {
    if (sector > UINT64_MAX / sectorBytes) continue;
    const std::uint64_t byte = sector * sectorBytes;
    if (byte < request.from || byte - request.from >= request.bytes) continue;
    const std::uint64_t at = request.at + (byte - request.from);
    // A cross-linked cluster is lost to every file that holds it.
    std::uint32_t told = kNoOwner;
    for (const Held& h : held_) {
      if (at < h.at || at - h.at >= h.bytes || h.owner == kNoOwner || h.owner >= owners_.size() || h.owner == told) {
        continue;
      }
      told = h.owner;
      process.NoteLoss(sector, 1, owners_.Owner(h.owner), owners_.Path(h.owner));
    }
  }
}

bool clForwardCopy::Flush(clCustomFileSystemDriveProcess& process, clStep* step, std::uint8_t* batch) {
  const std::uint32_t sourceSector = process.SourceGeometry()->bytesPerSector;
  const std::uint32_t destinationSector = process.DestinationGeometry()->bytesPerSector;
  for (const Request& r : requests_) {
    const auto count = static_cast<std::uint32_t>(r.bytes / sourceSector);
    lost_.clear();
    if (!process.ReadSourceNoting(r.from / sourceSector, {batch + r.at, static_cast<std::size_t>(r.bytes)}, count,
                                  lost_)) {
      process.sourceReadFailed = true;
      return false;
    }
    NameLosses(process, r, sourceSector);
  }
  // Written in destination order, so the gathered writes continue each other.
  std::sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) { return a.to < b.to; });
  for (const Held& h : held_) {
    if (!CountRead(step, h.bytes)) return false;
    const auto count = static_cast<std::uint32_t>(h.bytes / destinationSector);
    if (!process.WriteDestinationData(h.to / destinationSector, {batch + h.at, static_cast<std::size_t>(h.bytes)},
                                      count)) {
      return false;
    }
    if (!CountWritten(step, h.bytes)) return false;
  }
  requests_.clear();
  held_.clear();
  return true;
}

std::uint32_t clForwardCopy::Run(clCustomFileSystemDriveProcess& process, clStep* step) {
  const std::uint32_t r = Copy(process, step);
  Clear();
  return r;
}

std::uint32_t clForwardCopy::Copy(clCustomFileSystemDriveProcess& process, clStep* step) {
  process.sourceReadFailed = false;
  const VolumeGeometry* s = process.SourceGeometry();
  const VolumeGeometry* d = process.DestinationGeometry();
  if (s == nullptr || d == nullptr || s->bytesPerSector == 0 || d->bytesPerSector == 0) return CLONE_BAD_ARGUMENT;
  const std::uint64_t sourceSector = s->bytesPerSector, destinationSector = d->bytesPerSector;
  // Cut where both sides' sectors allow: a piece is whole sectors on both.
  const std::uint64_t unit = std::max(sourceSector, destinationSector);
  if (unit % sourceSector != 0 || unit % destinationSector != 0 || kForwardRequestBytes % unit != 0) {
    return CLONE_BAD_ARGUMENT;
  }
  for (const Piece& p : pieces_) {
    if (p.from % sourceSector != 0 || p.to % destinationSector != 0 || p.bytes % unit != 0) return CLONE_BAD_ARGUMENT;
  }
  if (process.dryRun || pieces_.empty()) return CLONE_OK;
  std::sort(pieces_.begin(), pieces_.end(), [](const Piece& a, const Piece& b) { return a.from < b.from; });
  BlockPtr<std::uint8_t> batch = AllocBlock<std::uint8_t>(kForwardBatchBytes);
  if (!batch) return CLONE_NO_MEMORY;
  std::uint64_t used = 0;  // batch bytes taken by the requests so far
  bool ok = true;
  try {
    for (const Piece& p : pieces_) {
      for (std::uint64_t done = 0; ok && done < p.bytes;) {
        const std::uint64_t from = p.from + done;
        Request* last = requests_.empty() ? nullptr : &requests_.back();
        const std::uint64_t end = last != nullptr ? last->from + last->bytes : 0;
        // Sorted pieces only go back on the source where it is cross-linked: what the batch
        // holds already is taken from it.
        if (last != nullptr && from >= last->from && from < end && (end - from) / unit != 0) {
          const std::uint64_t take = std::min(p.bytes - done, (end - from) / unit * unit);
          held_.push_back({p.to + done, take, last->at + (from - last->from), p.owner});
          done += take;
          continue;
        }
        const bool continues = last != nullptr && from >= end && from - end <= kForwardGapBytes &&
                               from - last->from + unit <= kForwardRequestBytes &&
                               used + (from - end) + unit <= kForwardBatchBytes;
        if (!continues && used + unit > kForwardBatchBytes) {
          ok = Flush(process, step, batch.get());
          used = 0;
          continue;
        }
        std::uint64_t at = 0, room = 0;
        if (continues) {
          // The gap is read along and dropped.
          const std::uint64_t gap = from - end;
          last->bytes += gap;
          used += gap;
          room = std::min(kForwardRequestBytes - last->bytes, kForwardBatchBytes - used);
          at = used;
        } else {
          room = std::min(kForwardRequestBytes, kForwardBatchBytes - used);
          requests_.push_back({from, 0, used});
          last = &requests_.back();
          at = used;
        }
        const std::uint64_t take = std::min(p.bytes - done, room / unit * unit);
        last->bytes += take;
        held_.push_back({p.to + done, take, at, p.owner});
        used += take;
        done += take;
      }
      if (!ok) break;
    }
    if (ok) ok = Flush(process, step, batch.get());
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  if (ok) return CLONE_OK;
  if (IsCancelled(step)) return CLONE_CANCELLED;
  return process.sourceReadFailed ? CLONE_READ_ERROR : CLONE_WRITE_ERROR;
}
