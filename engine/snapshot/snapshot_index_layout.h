#pragma once
// One record of the snapshot's index file: where a captured piece of the source lies in
// the data file. 20 bytes, little-endian, no padding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/byte_order.h"

namespace snapshot_index {
constexpr std::size_t kFirstSector = 0;  // u64, data-area-relative source sector
constexpr std::size_t kDataOffset = 8;   // u64, byte offset of the piece in the data file
constexpr std::size_t kSectors = 16;     // u32, length of the piece
constexpr std::size_t kRecordBytes = 20;
}  // namespace snapshot_index

struct SnapshotIndexRecord {
  std::uint64_t firstSector = 0;
  std::uint64_t dataOffset = 0;
  std::uint32_t sectors = 0;
};

// bytes holds at least kRecordBytes.
inline SnapshotIndexRecord ReadSnapshotIndexRecord(std::span<const std::uint8_t> bytes) {
  return {le64(bytes, snapshot_index::kFirstSector), le64(bytes, snapshot_index::kDataOffset),
          le32(bytes, snapshot_index::kSectors)};
}

inline void WriteSnapshotIndexRecord(std::span<std::uint8_t> bytes, const SnapshotIndexRecord& record) {
  put64(bytes, snapshot_index::kFirstSector, record.firstSector);
  put64(bytes, snapshot_index::kDataOffset, record.dataOffset);
  put32(bytes, snapshot_index::kSectors, record.sectors);
}
