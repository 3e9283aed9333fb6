#pragma once
// Metadata sectors read ahead of the walks, ascending on the source in large requests, and
// held for all of them: the check before the copy and the copy itself walk the same
// records and indexes in folder order, which would read each of them twice and jump about
// the source every time.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/alloc.h"
#include "base/block_deflate.h"
#include "engine/copy/meta_budget.h"

// count sectors of the data area from `sector`.
struct SectorRange {
  std::uint64_t sector = 0;
  std::uint64_t count = 0;
  // Read without the gaps on either side: what lies next to it is read later for itself.
  bool alone = false;
};

class clNtfsMetaCache {
public:
  // A read that reports nothing: false for a request the disk refuses, which the walk's
  // own read then meets and handles as it always does.
  using ReadFn = std::function<bool(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count)>;

  clNtfsMetaCache() = default;
  clNtfsMetaCache(const clNtfsMetaCache&) = delete;
  clNtfsMetaCache& operator=(const clNtfsMetaCache&) = delete;
  ~clNtfsMetaCache() { Clear(); }

  // From now on what the cache holds is taken from `shared` (not owned; it must outlive the
  // cache), given back when dropped; null: only each Fill's own budget bounds it. What is
  // held already is dropped first.
  void Share(clMetaBudget* shared);
  // `budget` cut to what this cache may still reach: what it holds and what is free.
  std::uint64_t Within(std::uint64_t budget) const;
  // From now on what is read is held deflated, in pieces of kPackedPieceBytes, and the
  // budget counts the packed bytes: a large MFT then fits whole, so that every walk finds
  // it here. Only while nothing is held; false otherwise.
  bool PackFromNow();

  // Reads what the ranges name and the cache does not hold yet, ascending; neighbours closer
  // than kForwardGapBytes share one request of at most kForwardRequestBytes. Stops once
  // `budget` bytes are held in all, or the shared budget has nothing left. A refused request is left out. false when memory ran
  // out (what is held stays). Packed, a request is read whole and kept as far as its
  // packed pieces fit.
  bool Fill(std::vector<SectorRange> ranges, std::uint32_t bytesPerSector, std::uint64_t budget, const ReadFn& read);
  // count sectors from `sector` into buffer when every one of them is held.
  bool Read(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) const;
  // The sector held, or the first held one after it; ~0 when none.
  std::uint64_t HeldFrom(std::uint64_t sector) const;
  void Clear();

  std::uint64_t HeldBytes() const { return heldBytes_; }
  bool Packed() const { return packed_; }

private:
  struct Piece {
    std::uint64_t sector;
    std::uint64_t count;
    BlockPtr<std::uint8_t> block;
    std::uint32_t packedBytes = 0;  // 0: block holds count sectors as read
  };
  // The piece holding `sector`, or the one after it; pieces_.size() when none.
  std::size_t Find(std::uint64_t sector) const;
  // The sectors of pieces_[i] as read: the block itself, or the piece unpacked into the
  // one piece kept unpacked; empty when it does not unpack.
  std::span<const std::uint8_t> Sectors(std::size_t i) const;
  // Packs what one request brought into `added`, piece by piece, while `held` stays
  // within budget; false once a piece no longer fits.
  bool KeepPacked(std::uint64_t sector, std::span<const std::uint8_t> bytes, std::uint64_t budget,
                  std::uint64_t& held, std::vector<Piece>& added);

  std::vector<Piece> pieces_;  // ascending, never overlapping
  clMetaBudget* shared_ = nullptr;
  std::uint32_t bytesPerSector_ = 0;
  std::uint64_t heldBytes_ = 0;
  bool packed_ = false;
  // Reads come mostly in order, many to a piece: the last piece unpacked is kept so.
  mutable std::vector<std::uint8_t> unpacked_;
  mutable std::uint64_t unpackedSector_ = ~std::uint64_t{0};
  mutable clBlockInflater inflater_;
};

// What one packed piece holds at most, as read: small enough that a record's read unpacks
// little more than its neighbours, large enough to pack well.
inline constexpr std::uint64_t kPackedPieceBytes = 0x10000;
