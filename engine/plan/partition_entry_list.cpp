/*
 * Keeps a disk row's entries in step with its layout. Load matches the layout's segments against
 * the entries already held and reuses those that fit, so that pointers to them survive; Refresh
 * and both planning functions go through it. Planning works out a layout for the destination,
 * loads it into the planned list, then links its partitions to the source's by partitionIndex.
 */
#include "engine/plan/partition_entry_list.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/plan/clone_plan.h"
#include "engine/volume/volume_kind.h"

// Leaves label, drive letter, kind and links alone, which is how an entry kept by Load holds on to
// them.
void AssignSegment(PartitionEntry& entry, const Segment& segment) {
  entry.entryKind = segment.entryKind;
  entry.typeByte = segment.typeByte;
  entry.partitionIndex = segment.partitionIndex;
  entry.start = segment.start;
  entry.length = segment.length;
  entry.previousLength = segment.previousLength;
}

namespace {
constexpr std::size_t kNone = ~std::size_t{0};

bool IsShown(const Segment& s) {
  if (s.entryKind == EntryKind::SmallGap) return false;
  return s.entryKind == EntryKind::Partition || s.length >= kMinShownSectors;
}
}  // namespace

bool clPartitionEntryList::Load(DiskLayout newLayout) {
  std::vector<Segment> segments;
  if (!BuildSegments(newLayout, segments)) return false;
  struct Pick {
    std::size_t kept;
    const Segment* segment;
  };
  try {
    std::vector<bool> taken(entries.size(), false);
    std::vector<Pick> picks;
    std::size_t freshCount = 0;
    for (const Segment& s : segments) {
      if (!IsShown(s)) continue;
      const bool partition = s.entryKind == EntryKind::Partition;
      std::size_t kept = kNone;
      for (std::size_t i = 0; i < entries.size() && kept == kNone; ++i) {
        const PartitionEntry& e = *entries[i];
        if (!taken[i] && e.start == s.start && e.length == s.length &&
            (e.entryKind == EntryKind::Partition) == partition)
          kept = i;
      }
      // An entry serves one segment only; without the mark, two equal segments would move the same
      // pointer twice.
      if (kept != kNone) taken[kept] = true;
      else ++freshCount;
      picks.push_back({kept, &s});
    }
    // Everything that can fail comes first, so a failure leaves the list as it was.
    std::vector<std::unique_ptr<PartitionEntry>> fresh, next;
    for (std::size_t i = 0; i < freshCount; ++i) fresh.push_back(std::make_unique<PartitionEntry>());
    // Reserved so that push_back below cannot allocate: by then entries are being moved out, and a
    // throw would leave null pointers in the list.
    next.reserve(picks.size());
    std::size_t f = 0;
    for (const Pick& p : picks) {
      std::unique_ptr<PartitionEntry> e = p.kept != kNone ? std::move(entries[p.kept]) : std::move(fresh[f++]);
      AssignSegment(*e, *p.segment);
      e->bytesPerSector = newLayout.bytesPerSector;
      next.push_back(std::move(e));
    }
    // Old entries that matched no segment are destroyed with this step, so pointers to them must
    // not be used afterwards.
    entries = std::move(next);
    layout = std::move(newLayout);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void clPartitionEntryList::IdentifyAll(clSectorDisk& disk) {
  std::vector<std::uint8_t> sector;
  const std::uint32_t bytes = disk.GetSectorSize();
  if (bytes >= kMinLayoutSectorSize && bytes <= kMaxLayoutSectorSize) {
    try {
      sector.resize(bytes);
    } catch (const std::bad_alloc&) {
      sector.clear();  // entries then read as not formatted
    }
  }
  for (auto& e : entries) IdentifyEntry(*e, &disk, sector);
  disk.CloseDevice();
}

bool clPartitionEntryList::Refresh(clSectorDisk& disk) {
  DiskLayout fresh = ReadDiskLayout(disk);
  // False covers both an unchanged layout and a failed load; the list keeps its old contents in
  // either case.
  if (fresh == layout || !Load(std::move(fresh))) {
    disk.CloseDevice();
    return false;
  }
  IdentifyAll(disk);
  return true;
}

bool clPartitionEntryList::HasPartition() const {
  return std::any_of(entries.begin(), entries.end(),
                     [](const auto& e) { return e->entryKind == EntryKind::Partition; });
}

bool LoadPlan(clPartitionEntryList& planned, clPartitionEntryList& source) {
  DiskLayout destination;
  destination.diskNumber = planned.layout.diskNumber;
  destination.bytesPerSector = planned.layout.bytesPerSector;
  destination.totalSectors = planned.layout.totalSectors;
  // Plans into a separate layout, so planned is untouched when no plan comes out.
  if (!PlanDestinationLayout(source.layout, destination)) return false;
  return LoadPlannedLayout(planned, source, std::move(destination));
}

bool LoadPlannedLayout(clPartitionEntryList& planned, clPartitionEntryList& source, DiskLayout layout) {
  if (!planned.Load(std::move(layout))) return false;
  for (auto& e : planned.entries) {
    // Load may have kept entries from an earlier plan, so their old link, kind and label go first;
    // a partition with no match in the source stays without them.
    e->linkedSource = nullptr;
    e->fsKind = FS_NONE;
    e->label.clear();
    if (e->entryKind != EntryKind::Partition) continue;
    for (auto& s : source.entries) {
      if (s->entryKind != EntryKind::Partition || s->partitionIndex != e->partitionIndex) continue;
      e->linkedSource = s.get();
      e->fsKind = s->fsKind;
      try {
        e->label = s->label;
      } catch (const std::bad_alloc&) {
        e->label.clear();  // only shown; the plan stands without it
      }
      break;
    }
  }
  return true;
}
