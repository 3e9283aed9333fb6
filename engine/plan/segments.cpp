#include "engine/plan/segments.h"

#include <algorithm>
#include <limits>
#include <new>
#include <span>

#include "disk/mbr_layout.h"
#include "disk/partition_table.h"
#include "disk/gpt_table.h"

namespace {
constexpr std::uint64_t kMaxLba = std::numeric_limits<std::uint64_t>::max();

std::uint64_t EndOf(std::uint64_t start, std::uint64_t length) { return start + std::min(length, kMaxLba - start); }
std::uint64_t EndOf(const Segment& s) { return EndOf(s.start, s.length); }
bool IsFree(const Segment& s) { return s.entryKind != EntryKind::Partition; }

class clSegmentBuilder {
public:
  explicit clSegmentBuilder(std::vector<Segment>& segments) : segments_(segments) {}

  // A partition is cut out of the free segment that holds its start; an unused area (an
  // extended container) only ever takes free space, so that logical partitions are later
  // cut out of it.
  void Insert(EntryKind kind, std::uint8_t type, std::uint64_t start, std::uint64_t length) {
    auto& s = segments_;
    const auto after = std::upper_bound(s.begin(), s.end(), start,
                                        [](std::uint64_t lba, const Segment& g) { return lba < g.start; });
    std::size_t i = static_cast<std::size_t>(after - s.begin()) - 1;  // s[0] starts at 0
    const bool partition = kind == EntryKind::Partition;

    if (!IsFree(s[i]) || start >= EndOf(s[i])) {
      // Inside a partition or past the disk's end: a damaged table. The partition keeps
      // its extent; an unused area has no free space to take.
      if (!partition) return;
      s.insert(s.begin() + static_cast<std::ptrdiff_t>(i + 1), Make(kind, type, start, length));
      GiveWay(i + 2, EndOf(start, length));
      return;
    }
    if (s[i].start < start) {
      Segment rest = s[i];
      rest.start = start;
      rest.length = EndOf(s[i]) - start;
      rest.previousLength = s[i].length;
      Segment& lead = s[i];
      lead.previousLength = lead.length;
      lead.length = start - lead.start;
      lead.entryKind = lead.length <= kSmallGapMaxSectors ? EntryKind::SmallGap : EntryKind::Unused;
      s.insert(s.begin() + static_cast<std::ptrdiff_t>(++i), rest);
    }
    if (!partition) length = std::min(length, s[i].length);
    if (s[i].length == length) {
      const std::uint64_t previous = s[i].previousLength;
      s[i] = Make(kind, type, start, length);
      s[i].previousLength = previous;
      return;
    }
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(i), Make(kind, type, start, length));
    GiveWay(i + 1, EndOf(start, length));
  }

private:
  Segment Make(EntryKind kind, std::uint8_t type, std::uint64_t start, std::uint64_t length) {
    Segment g;
    g.entryKind = kind;
    g.typeByte = type;
    g.partitionIndex = kind == EntryKind::Partition ? nextIndex_++ : kNoPartitionIndex;
    g.start = start;
    g.length = length;
    g.previousLength = length;
    return g;
  }

  // Free segments from j on that start before end are shortened from the front, or
  // dropped when nothing is left; partitions are never touched.
  void GiveWay(std::size_t j, std::uint64_t end) {
    auto& s = segments_;
    while (j < s.size() && s[j].start < end) {
      if (!IsFree(s[j])) {
        ++j;
        continue;
      }
      const std::uint64_t segmentEnd = EndOf(s[j]);
      if (segmentEnd <= end) {
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(j));
        continue;
      }
      s[j].previousLength = s[j].length;
      s[j].length = segmentEnd - end;
      s[j].start = end;
      break;
    }
  }

  std::vector<Segment>& segments_;
  std::uint32_t nextIndex_ = 0;
};

void AddMbrEntries(clSegmentBuilder& builder, std::span<const std::uint8_t> table) {
  for (std::size_t i = 0; i < table.size() / mbr::kEntryBytes; ++i) {
    const clMbrEntry e = MbrEntryAt(table, i);
    if (e.sectorCount == 0) continue;
    if (IsExtendedType(e.type))
      builder.Insert(EntryKind::Unused, 0, e.startLba, e.sectorCount);
    else
      builder.Insert(EntryKind::Partition, e.type, e.startLba, e.sectorCount);
  }
}

bool AddGptEntries(clSegmentBuilder& builder, std::span<const std::uint8_t> table) {
  std::vector<clGptExtent> extents;
  if (!GptTableExtents(table, extents)) return false;
  for (const clGptExtent& e : extents) {
    if (e.lastLba < e.firstLba) continue;
    builder.Insert(EntryKind::Partition, 0, e.firstLba, e.lastLba - e.firstLba + 1);
  }
  return true;
}
}  // namespace

bool BuildSegments(const DiskLayout& layout, std::vector<Segment>& segments) {
  segments.clear();
  try {
    Segment whole;
    whole.length = layout.totalSectors;
    whole.previousLength = layout.totalSectors;
    segments.push_back(whole);
    clSegmentBuilder builder(segments);
    if (layout.partitionStyle == kStyleGpt) {
      if (!AddGptEntries(builder, layout.table)) {
        segments.clear();
        return false;
      }
    } else if (layout.partitionStyle == kStyleMbr || layout.partitionStyle == kStyleNone) {
      AddMbrEntries(builder, layout.table);
    }
    // Only a disk of no sectors leaves an empty free segment behind.
    std::erase_if(segments, [](const Segment& g) { return IsFree(g) && g.length == 0; });
  } catch (const std::bad_alloc&) {
    segments.clear();
    return false;
  }
  return true;
}
