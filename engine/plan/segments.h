#pragma once
// A disk divided into segments: partitions, and the gaps and unused areas between them.
#include <cstdint>
#include <vector>

#include "engine/plan/disk_layout.h"
#include "engine/plan/partition_entry.h"

// A stretch before a partition of at most this many sectors is a small gap (the track
// before the first partition, the room before a logical partition): never shown or copied.
inline constexpr std::uint64_t kSmallGapMaxSectors = 16000;

struct Segment {
  EntryKind entryKind = EntryKind::Unused;
  std::uint8_t typeByte = 0;                         // MBR type; 0 for GPT partitions and unused areas
  std::uint32_t partitionIndex = kNoPartitionIndex;  // partitions: 0, 1, 2 ... in table order
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::uint64_t previousLength = 0;                  // length before the last split

  bool operator==(const Segment&) const = default;
};

// The segments of a layout in order of their start; they cover the disk from LBA 0. A
// partition keeps its extent as the table gives it, even when a damaged table makes it
// overlap another or run past the disk's end; gaps and unused areas give way instead.
// False (segments empty) when memory runs out.
bool BuildSegments(const DiskLayout& layout, std::vector<Segment>& segments);
