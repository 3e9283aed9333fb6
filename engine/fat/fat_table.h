#pragma once
// A file allocation table held whole in memory, with entries of 12, 16 or 32 bits, and
// the chains that run through it.
#include <cstdint>
#include <optional>
#include <span>

#include "base/alloc.h"
#include "engine/copy/extent_list.h"

class FatTable {
public:
  // bits is 12, 16 or 32.
  explicit FatTable(std::uint8_t bits) : bits_(bits) {}

  // A zero-filled table of exactly `bytes`; false (and no table) when memory ran out.
  bool Allocate(std::uint32_t bytes);
  void Free();
  std::span<std::uint8_t> Bytes() { return {bytes_.get(), size_}; }
  std::span<const std::uint8_t> Bytes() const { return {bytes_.get(), size_}; }
  std::uint8_t bits() const { return bits_; }

  // Entries a table of `bytes` holds whole (a FAT12 table may end in half an entry).
  static std::uint32_t EntriesIn(std::uint8_t bits, std::uint32_t bytes);
  std::uint32_t EntryCount() const { return EntriesIn(bits_, size_); }
  // Entry k without the bits the format leaves unused (FAT32 entries are 28-bit); 0 for
  // k past the table.
  std::uint32_t Get(std::uint32_t k) const;
  // Stores value in entry k as it is (all 32 bits on FAT32); nothing for k past the table.
  void Set(std::uint32_t k, std::uint32_t value);

  std::uint32_t ValueMask() const;   // 0xFFF, 0xFFFF, 0x0FFFFFFF
  std::uint32_t EndOfChain() const { return ValueMask(); }
  std::uint32_t BadCluster() const { return ValueMask() - 8; }
  // The highest value that still names a cluster (below the bad and end marks).
  std::uint32_t HighestCluster() const { return ValueMask() - 9; }
  bool IsEndOfChain(std::uint32_t value) const { return value >= ValueMask() - 7; }
  bool IsUsed(std::uint32_t value) const { return value != 0 && value != BadCluster(); }

  // Entries 0 and 1 of a volume that was cleanly unmounted: the media byte (or any of
  // F8..FF) in the low byte of entry 0 with every other bit set, and entry 1 all ones.
  bool HasCleanHead(std::uint8_t media) const;
  // Entry 0 from the media byte, entry 1 all ones (all 32 bits on FAT32).
  void SetHead(std::uint8_t media);
  // Used entries among clusters first..last (clamped to the table).
  std::uint32_t CountUsed(std::uint32_t first, std::uint32_t last) const;

private:
  BlockPtr<std::uint8_t> bytes_;
  std::uint32_t size_ = 0;
  std::uint8_t bits_;
};

// The clusters of the chain from `first` as extents, a new extent wherever the next
// cluster does not follow the current one. Every cluster must lie in 2..maxCluster, and
// the chain must end in an end mark within maxCluster - 1 clusters, so a cycle fails
// instead of looping. With byteLength (a file), the chain must hold exactly the clusters
// that length needs, and the walk gives up as soon as it holds more; the list's
// byteLength is that length, else clusters x clusterBytes. A chain of more than
// clusterLimit clusters (when not 0) fails as soon as the walk meets the one too many.
// false leaves the list empty.
bool FatChainToExtents(const FatTable& fat, std::uint32_t maxCluster, std::uint32_t first,
                       std::optional<std::uint64_t> byteLength, std::uint32_t clusterBytes, ExtentList& out,
                       std::uint64_t clusterLimit = 0);
