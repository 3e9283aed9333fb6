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

// What one volume's cache may hold; metadata past it is read as the walk meets it.
inline constexpr std::uint64_t kMetaCacheBytes = 0x2000000;

// count sectors of the data area from `sector`.
struct SectorRange {
  std::uint64_t sector = 0;
  std::uint64_t count = 0;
};

class clNtfsMetaCache {
public:
  // A read that reports nothing: false for a request the disk refuses, which the walk's
  // own read then meets and handles as it always does.
  using ReadFn = std::function<bool(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count)>;

  // Reads what the ranges name and the cache does not hold yet, ascending; neighbours closer
  // than kForwardGapBytes share one request of at most kForwardRequestBytes. Stops once
  // `budget` bytes are held in all. A refused request is left out. false when memory ran
  // out (what is held stays).
  bool Fill(std::vector<SectorRange> ranges, std::uint32_t bytesPerSector, std::uint64_t budget, const ReadFn& read);
  // count sectors from `sector` into buffer when every one of them is held.
  bool Read(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) const;
  // The sector held, or the first held one after it; ~0 when none.
  std::uint64_t HeldFrom(std::uint64_t sector) const;
  void Clear();

  std::uint64_t HeldBytes() const { return heldBytes_; }

private:
  struct Piece {
    std::uint64_t sector;
    std::uint64_t count;
    BlockPtr<std::uint8_t> block;
  };
  // The piece holding `sector`, or the one after it; pieces_.size() when none.
  std::size_t Find(std::uint64_t sector) const;

  std::vector<Piece> pieces_;  // ascending, never overlapping
  std::uint32_t bytesPerSector_ = 0;
  std::uint64_t heldBytes_ = 0;
};
