/*
 * Checks each partition of a source table against the disk's end and against the partitions listed
 * before it, and words the first fault found.
 */
#include "engine/plan/layout_fault.h"

#include <algorithm>
#include <limits>

namespace {

std::string Partition(const PartitionEntry& e) { return "partition " + std::to_string(e.partitionIndex + 1); }

}  // namespace

std::string FindLayoutFault(const clPartitionEntryList& source, std::uint64_t diskSectors) {
  const auto& entries = source.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PartitionEntry& a = *entries[i];
    if (a.entryKind != EntryKind::Partition) continue;
    if (a.length > std::numeric_limits<std::uint64_t>::max() - a.start ||
        (diskSectors != 0 && a.start + a.length > diskSectors)) {
      return Partition(a) + " (sectors " + std::to_string(a.start) + " to " + std::to_string(a.start + a.length - 1) +
             ") reaches past the end of the source disk (" + std::to_string(diskSectors) + " sectors)";
    }
    // Looking only at earlier entries meets each pair once, and those have passed the end check,
    // so b's sum below cannot wrap.
    for (std::size_t j = 0; j < i; ++j) {
      const PartitionEntry& b = *entries[j];
      if (b.entryKind != EntryKind::Partition) continue;
      const std::uint64_t from = std::max(a.start, b.start);
      const std::uint64_t to = std::min(a.start + a.length, b.start + b.length);
      // Ends are exclusive, so neighbours do not overlap: sectors 2048 to 4095 beside a start of
      // 4096 give from = to = 4096.
      if (from < to) {
        return Partition(a) + " overlaps " + Partition(b) + " (sectors " + std::to_string(from) + " to " +
               std::to_string(to - 1) + ")";
      }
    }
  }
  return {};
}
