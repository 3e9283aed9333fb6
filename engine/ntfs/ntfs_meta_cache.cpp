/*
 * Keeps sectors in memory as ascending, disjoint pieces and answers reads from them, whether or
 * not a request crosses from one piece into the next. Fill cuts what is already held out of the
 * requested ranges, joins or splits the rest into bounded requests, and merges the results into
 * the piece list in one step at the end. Pieces are stored as read or deflated. Read finds the
 * first piece and takes each one's bytes through Sectors, which keeps one unpacked piece for
 * reuse. The byte count tracks stored bytes and is matched in the shared budget when one is
 * attached.
 */
#include "engine/ntfs/ntfs_meta_cache.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/copy/forward_copy.h"

namespace {
// Serves both as "nothing held" and as the ceiling for sector sums, so it compares as later than
// any sector a range can contain.
constexpr std::uint64_t kNone = ~std::uint64_t{0};
}

std::size_t clNtfsMetaCache::Find(std::uint64_t sector) const {
  // The search gives the first piece starting after the sector, so only the one before can contain
  // it. With pieces 10-19 and 30-39, sector 15 gives index 0, 20 gives 1 and 40 gives 2.
  auto it = std::upper_bound(pieces_.begin(), pieces_.end(), sector,
                             [](std::uint64_t s, const Piece& p) { return s < p.sector; });
  if (it != pieces_.begin() && sector - std::prev(it)->sector < std::prev(it)->count) --it;
  return static_cast<std::size_t>(it - pieces_.begin());
}

std::uint64_t clNtfsMetaCache::HeldFrom(std::uint64_t sector) const {
  const std::size_t i = Find(sector);
  if (i == pieces_.size()) return kNone;
  return std::max(sector, pieces_[i].sector);
}

bool clNtfsMetaCache::Read(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) const {
  const std::uint64_t bps = bytesPerSector_;
  // The last test keeps the running sector from wrapping.
  if (bps == 0 || count == 0 || std::uint64_t{count} * bps > buffer.size() || sector > kNone - count) return false;
  std::size_t i = Find(sector);
  std::uint64_t at = sector, left = count;
  std::uint8_t* out = buffer.data();
  // Pieces that touch are read across; a hole between them fails the call, by which time the front
  // of the buffer may already be written.
  while (left != 0) {
    if (i == pieces_.size() || pieces_[i].sector > at) return false;
    const Piece& p = pieces_[i];
    const std::uint64_t take = std::min(left, p.sector + p.count - at);
    // The span may point into the single unpacked buffer, which the next packed piece overwrites,
    // so it is copied out before moving on.
    const std::span<const std::uint8_t> held = Sectors(i);
    if (held.size() != p.count * bps) return false;
    std::memcpy(out, held.data() + (at - p.sector) * bps, static_cast<std::size_t>(take * bps));
    out += take * bps;
    at += take;
    left -= take;
    ++i;
  }
  return true;
}

std::span<const std::uint8_t> clNtfsMetaCache::Sectors(std::size_t i) const {
  const Piece& p = pieces_[i];
  const std::size_t bytes = static_cast<std::size_t>(p.count * bytesPerSector_);
  if (p.packedBytes == 0) return {p.block.get(), bytes};
  // The buffer is matched by starting sector, not by index, because a later merge can shift the
  // indexes.
  if (unpackedSector_ == p.sector && unpacked_.size() == bytes) return unpacked_;
  // Dropped before the buffer is touched, so a failed unpack cannot leave damaged bytes passing
  // for the earlier piece.
  unpackedSector_ = ~std::uint64_t{0};
  try {
    unpacked_.resize(bytes);
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (!inflater_.Unpack({p.block.get(), p.packedBytes}, unpacked_)) return {};
  unpackedSector_ = p.sector;
  return unpacked_;
}

bool clNtfsMetaCache::KeepPacked(std::uint64_t sector, std::span<const std::uint8_t> bytes, std::uint64_t budget,
                                 std::uint64_t& held, std::vector<Piece>& added) {
  const std::uint64_t bps = bytesPerSector_;
  // A step is a whole number of sectors, at least one: with 512-byte sectors, 0x10000 / 512 = 128
  // sectors.
  const std::size_t step = static_cast<std::size_t>(std::max<std::uint64_t>(1, kPackedPieceBytes / bps) * bps);
  clBlockDeflater deflater;
  std::vector<std::uint8_t> packed(step);
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    const std::span<const std::uint8_t> in = bytes.subspan(at, std::min(step, bytes.size() - at));
    // A piece that does not pack smaller is kept as read.
    const std::size_t n = deflater.Pack(in, std::span<std::uint8_t>(packed).first(in.size() - 1));
    const std::size_t kept = n == 0 ? in.size() : n;
    // Pieces added before this point stay in the list and in the running total, so a request can
    // be kept in part.
    if (held + kept > budget) return false;
    BlockPtr<std::uint8_t> block = AllocBlock<std::uint8_t>(kept);
    if (!block) throw std::bad_alloc();
    std::memcpy(block.get(), n == 0 ? in.data() : packed.data(), kept);
    added.push_back({sector + at / bps, in.size() / bps, std::move(block), static_cast<std::uint32_t>(n)});
    held += kept;
  }
  return true;
}

bool clNtfsMetaCache::PackFromNow() {
  if (!pieces_.empty()) return false;
  packed_ = true;
  return true;
}

bool clNtfsMetaCache::Fill(std::vector<SectorRange> ranges, std::uint32_t bytesPerSector, std::uint64_t budget,
                           const ReadFn& read) {
  // True here means only that memory did not run out; nothing is read. The first sector size
  // accepted stays in force until Clear.
  if (bytesPerSector == 0 || (bytesPerSector_ != 0 && bytesPerSector_ != bytesPerSector)) return true;
  bytesPerSector_ = bytesPerSector;
  budget = Within(budget);
  const std::uint64_t bps = bytesPerSector;
  const std::uint64_t gap = kForwardGapBytes / bps;
  const std::uint64_t most = std::max<std::uint64_t>(1, kForwardRequestBytes / bps);
  std::vector<SectorRange> wanted;  // disjoint, ascending, none of it held
  std::vector<Piece> added;
  bool ok = true;
  try {
    std::sort(ranges.begin(), ranges.end(),
              [](const SectorRange& a, const SectorRange& b) { return a.sector < b.sector; });
    std::uint64_t reached = 0;  // everything before this is wanted already or not at all
    for (const SectorRange& r : ranges) {
      // Starting at the furthest end so far removes overlaps and duplicates: 10-19 followed by
      // 15-24 adds only 20-24.
      std::uint64_t from = std::max(r.sector, reached);
      const std::uint64_t end = r.count > kNone - r.sector ? kNone : r.sector + r.count;
      while (from < end) {
        const std::uint64_t held = HeldFrom(from);
        if (held == from) {
          const Piece& p = pieces_[Find(from)];
          from = p.sector + p.count;
          continue;
        }
        const std::uint64_t stop = std::min(end, held);
        if (!wanted.empty() && wanted.back().sector + wanted.back().count == from && wanted.back().alone == r.alone) {
          wanted.back().count += stop - from;
        } else {
          wanted.push_back({from, stop - from, r.alone});
        }
        from = stop;
      }
      reached = std::max(reached, end);
    }
    // Counted locally and stored only after the merge, so an exception before then leaves the
    // pieces and both budgets as they were.
    std::uint64_t held = heldBytes_;
    for (std::size_t k = 0; k < wanted.size() && held < budget;) {
      const std::uint64_t from = wanted[k].sector;
      const std::uint64_t stop = from > kNone - most ? kNone : from + most;
      std::uint64_t end = std::min(stop, from + wanted[k].count);
      // A range longer than one request keeps its remainder under the same index: with a limit of
      // 100 sectors, 250 go out as 100, 100 and 50.
      if (end < from + wanted[k].count) {
        wanted[k].count = from + wanted[k].count - end;
        wanted[k].sector = end;
      } else {
        ++k;
        // Neighbours close enough are read along with the gap between, unless the gap
        // holds what is cached already or either side is to be read alone.
        while (k < wanted.size() && wanted[k].sector - end <= gap && wanted[k].sector < stop &&
               HeldFrom(end) >= wanted[k].sector &&
               (wanted[k].sector == end || (!wanted[k - 1].alone && !wanted[k].alone))) {
          const std::uint64_t next = wanted[k].sector + wanted[k].count;
          // The neighbour is cut at the request limit: with stop at 100, one covering 50-129 is
          // read up to 99 and keeps 100-129 for the next round.
          if (next > stop) {
            wanted[k].count = next - stop;
            wanted[k].sector = stop;
            end = stop;
            break;
          }
          end = next;
          ++k;
        }
      }
      std::uint64_t count = end - from;
      // Packed, what a request brings is known to fit only once it is packed.
      if (!packed_ && count > (budget - held) / bps) count = (budget - held) / bps;
      if (count == 0) break;
      BlockPtr<std::uint8_t> block = AllocBlock<std::uint8_t>(count * bps);
      if (!block) {
        // Leaving the loop this way still merges what earlier requests brought, unlike an
        // exception, which discards it.
        ok = false;
        break;
      }
      if (!read(from, {block.get(), static_cast<std::size_t>(count * bps)}, static_cast<std::uint32_t>(count))) {
        continue;
      }
      if (packed_) {
        if (!KeepPacked(from, {block.get(), static_cast<std::size_t>(count * bps)}, budget, held, added)) break;
        continue;
      }
      added.push_back({from, count, std::move(block)});
      held += count * bps;
    }
    // Both lists are ascending and apart from each other.
    std::vector<Piece> merged;
    // Reserved before any piece is moved, so running out of memory here leaves the old list
    // intact.
    merged.reserve(pieces_.size() + added.size());
    std::merge(std::make_move_iterator(pieces_.begin()), std::make_move_iterator(pieces_.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), [](const Piece& a, const Piece& b) { return a.sector < b.sector; });
    pieces_ = std::move(merged);
    // Within() kept the reads inside what was free.
    if (shared_ != nullptr) shared_->Take(held - heldBytes_);
    heldBytes_ = held;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return ok;
}

void clNtfsMetaCache::Share(clMetaBudget* shared) {
  // Must come before the switch, so the held bytes go back to the budget they were taken from.
  Clear();
  shared_ = shared;
}

std::uint64_t clNtfsMetaCache::Within(std::uint64_t budget) const {
  // Held bytes count towards the total: a budget of 100 with 30 held and 20 free becomes 50.
  return shared_ == nullptr ? budget : std::min(budget, heldBytes_ + shared_->Free());
}

void clNtfsMetaCache::Clear() {
  if (shared_ != nullptr) shared_->Give(heldBytes_);
  pieces_.clear();
  pieces_.shrink_to_fit();
  heldBytes_ = 0;
  bytesPerSector_ = 0;
  unpacked_.clear();
  unpacked_.shrink_to_fit();
  // Reset because a later Fill may hold different bytes from the same starting sector.
  unpackedSector_ = ~std::uint64_t{0};
}
