/*
 * Holds a FAT in one block of memory, reads and writes its packed entries by index, and turns a
 * cluster chain into extents. Until Allocate succeeds the entry count is 0, so reads give 0 and
 * writes do nothing. A chain is walked twice over the same table: once to check and count it, then
 * to fill a list allocated for that count.
 */
#include "engine/fat/fat_table.h"

#include <algorithm>

#include "base/byte_order.h"

// The old table goes first, so a failure leaves none; size_ is set last, so Bytes() never spans a
// block that was not obtained.
bool FatTable::Allocate(std::uint32_t bytes) {
  Free();
  if (bytes == 0) return false;
  bytes_ = AllocBlock<std::uint8_t>(bytes);
  if (!bytes_) return false;
  size_ = bytes;
  return true;
}

void FatTable::Free() {
  bytes_.reset();
  size_ = 0;
}

std::uint32_t FatTable::EntriesIn(std::uint8_t bits, std::uint32_t bytes) {
  switch (bits) {
    // Doubled in 64 bits, as a large size would wrap. 512 bytes hold 1024 / 3 = 341 entries;
    // leaving out the half entry keeps the two-byte accesses of Get and Set inside the table.
    case 12: return static_cast<std::uint32_t>(std::uint64_t{bytes} * 2 / 3);
    case 16: return bytes / 2;
    default: return bytes / 4;
  }
}

std::uint32_t FatTable::ValueMask() const {
  switch (bits_) {
    case 12: return 0xFFF;
    case 16: return 0xFFFF;
    default: return 0x0FFFFFFF;
  }
}

std::uint32_t FatTable::Get(std::uint32_t k) const {
  if (k >= EntryCount()) return 0;
  const std::span<const std::uint8_t> b = Bytes();
  switch (bits_) {
    case 12: {
      // Two entries share three bytes: entry 3 starts at byte 3 * 3 / 2 = 4 and owns the upper 12
      // bits of the word there, entry 2 starts at byte 3 and owns the lower 12.
      const std::uint32_t word = le16(b, std::size_t{k} * 3 / 2);
      return (k & 1) != 0 ? word >> 4 : word & 0xFFF;
    }
    case 16: return le16(b, std::size_t{k} * 2);
    default: return le32(b, std::size_t{k} * 4) & 0x0FFFFFFF;
  }
}

void FatTable::Set(std::uint32_t k, std::uint32_t value) {
  if (k >= EntryCount()) return;
  const std::span<std::uint8_t> b = Bytes();
  switch (bits_) {
    case 12: {
      const std::size_t at = std::size_t{k} * 3 / 2;
      const std::uint32_t word = le16(b, at);
      const std::uint32_t v = value & 0xFFF;
      // The word also holds four bits of the neighbouring entry, which must survive: storing 0xABC
      // in an odd entry over 0x1234 gives 0xABC4.
      put16(b, at, static_cast<std::uint16_t>((k & 1) != 0 ? (word & 0x000F) | (v << 4) : (word & 0xF000) | v));
      break;
    }
    case 16: put16(b, std::size_t{k} * 2, static_cast<std::uint16_t>(value)); break;
    default: put32(b, std::size_t{k} * 4, value); break;
  }
}

bool FatTable::HasCleanHead(std::uint8_t media) const {
  if (EntryCount() < 2) return false;
  const std::uint32_t mask = ValueMask();
  const std::uint32_t first = Get(0);
  // Every bit above the media byte must be set: on FAT16, 0xFFF8 passes and 0x7FF8 does not.
  if ((first | 0xFF) != mask) return false;
  // Floppies carry media F0; the other descriptors all lie in F8..FF.
  const std::uint32_t low = first & 0xFF;
  if (low < 0xF8 && low != media) return false;
  return Get(1) == mask;
}

void FatTable::SetHead(std::uint8_t media) {
  Set(0, (ValueMask() & ~std::uint32_t{0xFF}) | media);
  Set(1, bits_ == 32 ? 0xFFFFFFFF : ValueMask());
}

std::uint32_t FatTable::CountUsed(std::uint32_t first, std::uint32_t last) const {
  const std::uint32_t count = EntryCount();
  if (count == 0) return 0;
  last = std::min(last, count - 1);
  std::uint32_t used = 0;
  for (std::uint32_t k = first; k <= last && k >= first; ++k) {
    if (IsUsed(Get(k))) ++used;
  }
  return used;
}

namespace {

struct ChainWalk {
  std::uint32_t clusters = 0;
  std::uint32_t extents = 0;
};

// Follows the chain once; with `out`, also records its extents. false on a broken chain
// or one longer than limit clusters.
bool WalkChain(const FatTable& fat, std::uint32_t maxCluster, std::uint32_t first, std::uint64_t limit,
               ChainWalk& walk, ExtentList* out) {
  walk = {};
  std::uint32_t cluster = first;
  std::uint32_t runStart = first;
  std::uint32_t runLength = 0;
  for (;;) {
    // A link to a free entry's 0, a bad mark or a cluster past the volume ends here, as
    // FatChainToExtents caps maxCluster below the marks.
    if (cluster < 2 || cluster > maxCluster) return false;
    if (++walk.clusters > limit) return false;
    // Clusters 5, 6, 7, 20 give the extents (5, 3) and (20, 1).
    if (runLength != 0 && cluster == runStart + runLength) {
      ++runLength;
    } else {
      if (runLength != 0 && out != nullptr && !out->Add(runStart, runLength)) return false;
      ++walk.extents;
      runStart = cluster;
      runLength = 1;
    }
    const std::uint32_t next = fat.Get(cluster);
    if (fat.IsEndOfChain(next)) break;
    cluster = next;
  }
  // The last run is still open when the end mark is met.
  return out == nullptr || out->Add(runStart, runLength);
}

}  // namespace

bool FatChainToExtents(const FatTable& fat, std::uint32_t maxCluster, std::uint32_t first,
                       std::optional<std::uint64_t> byteLength, std::uint32_t clusterBytes, ExtentList& out,
                       std::uint64_t clusterLimit) {
  out.Clear();
  if (clusterBytes == 0 || fat.EntryCount() < 3) return false;
  maxCluster = std::min({maxCluster, fat.EntryCount() - 1, fat.HighestCluster()});
  if (maxCluster < 2) return false;
  std::uint64_t limit = maxCluster - 1;  // clusters 2..maxCluster
  if (clusterLimit != 0) limit = std::min(limit, clusterLimit);
  std::uint64_t expected = 0;
  if (byteLength) {
    // 10000 bytes in clusters of 4096 need 2 + 1 = 3. Length 0 is refused, since a walked chain
    // has at least one cluster.
    expected = *byteLength / clusterBytes + (*byteLength % clusterBytes != 0 ? 1 : 0);
    if (expected == 0 || expected > limit) return false;
    limit = expected;
  }
  ChainWalk walk;
  if (!WalkChain(fat, maxCluster, first, limit, walk, nullptr)) return false;
  // Longer chains have already failed at the limit; this catches the shorter ones.
  if (byteLength && walk.clusters != expected) return false;
  if (!out.Allocate(walk.extents) || !WalkChain(fat, maxCluster, first, limit, walk, &out)) {
    out.Clear();
    return false;
  }
  out.byteLength = byteLength ? *byteLength : std::uint64_t{walk.clusters} * clusterBytes;
  return true;
}
