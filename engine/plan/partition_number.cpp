#include "engine/plan/partition_number.h"

#include "disk/mbr_layout.h"
#include "disk/partition_table.h"

namespace {
// The MBR itself holds four entries; those after them come from extended boot records.
constexpr std::size_t kMbrSlots = 4;
constexpr std::uint32_t kFirstLogicalNumber = 5;
}  // namespace

std::uint32_t SystemPartitionNumber(const DiskLayout& layout, std::uint32_t partitionIndex) {
  if (partitionIndex == kNoPartitionIndex) return 0;
  if (layout.partitionStyle != kStyleMbr && layout.partitionStyle != kStyleNone) return partitionIndex + 1;
  // The entries, in the order, that give the segments their partitionIndex.
  std::uint32_t index = 0, logicals = 0;
  const std::size_t count = layout.table.size() / mbr::kEntryBytes;
  for (std::size_t i = 0; i < count; ++i) {
    const clMbrEntry e = MbrEntryAt(layout.table, i);
    if (e.sectorCount == 0 || IsExtendedType(e.type)) continue;
    const std::uint32_t number = i < kMbrSlots ? static_cast<std::uint32_t>(i + 1) : kFirstLogicalNumber + logicals++;
    if (index++ == partitionIndex) return number;
  }
  return 0;
}
