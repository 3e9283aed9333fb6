#include "engine/plan/fit_layout.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "base/arith.h"
#include "base/byte_order.h"
#include "disk/gpt_entry_layout.h"
#include "disk/gpt_layout.h"
#include "disk/gpt_table.h"
#include "disk/mbr_layout.h"
#include "disk/partition_table.h"

namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
// The size ratio in fixed point: exact enough for any disk, and no 128-bit product.
constexpr std::uint64_t kRatioOne = std::uint64_t{1} << 24;
constexpr std::uint64_t kMbrLimit = std::uint64_t{1} << 32;
constexpr std::size_t kNoOffset = ~std::size_t{0};

// One source partition as the fitted layout moves it.
struct Piece {
  std::uint64_t start = 0, length = 0;  // in the source
  std::size_t entryOffset = 0;          // of its entry in the table buffer
  std::size_t group = 0;                // MBR: 0 for a primary, else its extended boot record's
  FitPartition fit;
  std::uint64_t newStart = 0, newLength = 0;
};

struct Shape {
  std::uint8_t style = kStyleNone;
  std::vector<Piece> pieces;  // in partitionIndex order
  // MBR: the extended container's entry in the MBR, and each record's link entry.
  std::size_t containerOffset = kNoOffset;
  std::uint64_t containerStart = 0, containerLength = 0;
  std::size_t groups = 0;
  std::vector<std::size_t> linkOffset;  // per group; kNoOffset without a link
  // Placement results per group (MBR): where its record went and where its last logical ends.
  std::vector<std::uint64_t> recordLba, groupEnd;
  std::uint64_t newContainerStart = 0, newContainerEnd = 0;
};

void Describe(Piece& p, std::span<const FitPartition> partitions, std::uint32_t index) {
  p.fit.partitionIndex = index;
  for (const FitPartition& f : partitions) {
    if (f.partitionIndex == index) p.fit = f;
  }
}

bool ReadMbrShape(const DiskLayout& source, std::span<const FitPartition> partitions, Shape& shape) {
  const std::span<const std::uint8_t> table = source.table;
  if (table.empty() || table.size() % mbr::kEntryBytes != 0) return false;
  shape.groups = CeilDiv64(table.size(), mbr::kTableBytes);
  shape.linkOffset.assign(shape.groups, kNoOffset);
  std::uint32_t index = 0;
  for (std::size_t i = 0; i < table.size() / mbr::kEntryBytes; ++i) {
    const clMbrEntry e = MbrEntryAt(table, i);
    if (e.sectorCount == 0) continue;
    const std::size_t group = i / mbr::kEntryCount;
    if (IsExtendedType(e.type)) {
      if (group == 0) {
        if (shape.containerOffset != kNoOffset) return false;  // one container is all a chain has
        shape.containerOffset = i * mbr::kEntryBytes;
        shape.containerStart = e.startLba;
        shape.containerLength = e.sectorCount;
      } else if (shape.linkOffset[group] == kNoOffset) {
        shape.linkOffset[group] = i * mbr::kEntryBytes;
      }
      continue;
    }
    Piece p;
    p.start = e.startLba;
    p.length = e.sectorCount;
    p.entryOffset = i * mbr::kEntryBytes;
    p.group = group;
    Describe(p, partitions, index++);
    shape.pieces.push_back(p);
  }
  // Records after the MBR need the container that holds them.
  return shape.groups == 1 || shape.containerOffset != kNoOffset;
}

bool ReadGptShape(const DiskLayout& source, std::span<const FitPartition> partitions, Shape& shape) {
  const std::span<const std::uint8_t> table = source.table;
  if (table.size() < gpttable::kEntryArray) return false;
  const std::span<const std::uint8_t> header = table.subspan(gpttable::kPrimaryHeader, gpttable::kHeaderBytes);
  const std::uint32_t entrySize = le32(header, gpt::kEntrySize);
  if (entrySize < gptentry::kMinEntrySize) return false;
  const std::uint64_t held = (table.size() - gpttable::kEntryArray) / entrySize;
  const std::uint64_t count = std::min<std::uint64_t>(le32(header, gpt::kEntryCount), held);
  std::uint32_t index = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t offset = gpttable::kEntryArray + static_cast<std::size_t>(i * entrySize);
    const std::span<const std::uint8_t> entry = table.subspan(offset, entrySize);
    const std::uint64_t first = le64(entry, gptentry::kFirstLba);
    const std::uint64_t last = le64(entry, gptentry::kLastLba);
    // What the segments count as a partition, in the same order.
    if (first == 0 || last < first) continue;
    Piece p;
    p.start = first;
    p.length = last - first + 1;
    p.entryOffset = offset;
    Describe(p, partitions, index++);
    shape.pieces.push_back(p);
  }
  return true;
}

// Everything the placement depends on but the ratio.
struct Room {
  std::uint64_t align = 0;       // sectors
  std::uint64_t firstStart = 0;  // where the first partition may start
  std::uint64_t end = 0;         // one past the last sector a partition may use
  std::uint64_t lengthLimit = kMax64;
};

std::optional<Room> RoomOn(const DiskLayout& source, const Shape& shape, std::uint64_t sectors) {
  Room room;
  if (source.bytesPerSector == 0 || kFitAlignBytes % source.bytesPerSector != 0) return std::nullopt;
  room.align = kFitAlignBytes / source.bytesPerSector;
  std::uint64_t lowest = kMax64;
  for (const Piece& p : shape.pieces) lowest = std::min(lowest, p.start);
  if (shape.containerOffset != kNoOffset) lowest = std::min(lowest, shape.containerStart);
  if (lowest == kMax64) return std::nullopt;
  // The boot track before the first partition is copied as it is, so it keeps its room.
  room.firstStart = std::max(room.align, RoundUp64(lowest, room.align));
  if (shape.style == kStyleGpt) {
    const std::uint64_t tail = GptTableArraySectors(source.table, source.bytesPerSector) + 1;
    if (tail == 1 || sectors < tail) return std::nullopt;
    room.end = sectors - tail;
    if (room.firstStart < gpttable::kEntryArrayLba + tail - 1) return std::nullopt;
  } else {
    room.end = std::min(sectors, kMbrLimit);
    room.lengthLimit = kMbrLimit - 1;
  }
  return room;
}

std::uint64_t ScaledLength(const Piece& p, std::uint64_t ratio, const Room& room) {
  if (!p.fit.resized) return p.length;
  std::uint64_t length =
      ratio != 0 && p.length > kMax64 / ratio ? kMax64 : p.length * ratio / kRatioOne;
  length = std::min({length, p.fit.maxSectors, room.lengthLimit});
  // Whole alignment units keep the next start where it would be anyway.
  if (length >= room.align) length = length / room.align * room.align;
  return length;
}

// Places every piece for the ratio; false when the layout does not fit the room.
bool Place(Shape& shape, std::uint64_t ratio, const Room& room) {
  struct Unit {
    std::uint64_t sourceStart;
    std::size_t piece;  // kNoOffset: the extended container
  };
  std::vector<Unit> units;
  for (std::size_t i = 0; i < shape.pieces.size(); ++i) {
    if (shape.pieces[i].group == 0) units.push_back({shape.pieces[i].start, i});
  }
  if (shape.containerOffset != kNoOffset) units.push_back({shape.containerStart, kNoOffset});
  std::stable_sort(units.begin(), units.end(),
                   [](const Unit& a, const Unit& b) { return a.sourceStart < b.sourceStart; });
  shape.recordLba.assign(shape.groups, 0);
  shape.groupEnd.assign(shape.groups, 0);

  std::uint64_t cursor = room.firstStart;
  // Adds a length to the cursor unless that passes the room's end.
  const auto advance = [&](std::uint64_t length) {
    if (length > room.end || cursor > room.end - length) return false;
    cursor += length;
    return true;
  };
  const auto alignCursor = [&] {
    cursor = RoundUp64(cursor, room.align);
    return cursor != 0 && cursor <= room.end;
  };
  for (const Unit& u : units) {
    if (!alignCursor()) return false;
    if (u.piece != kNoOffset) {
      Piece& p = shape.pieces[u.piece];
      p.newStart = cursor;
      p.newLength = ScaledLength(p, ratio, room);
      if (p.newLength == 0 || !advance(p.newLength)) return false;
      continue;
    }
    shape.newContainerStart = cursor;
    if (shape.groups == 1) {
      // An extended partition without logical ones keeps its length.
      if (!advance(shape.containerLength)) return false;
    }
    for (std::size_t g = 1; g < shape.groups; ++g) {
      if (!alignCursor()) return false;
      shape.recordLba[g] = cursor;
      shape.groupEnd[g] = cursor + 1;
      if (!advance(room.align)) return false;
      for (Piece& p : shape.pieces) {
        if (p.group != g) continue;
        if (!alignCursor()) return false;
        p.newStart = cursor;
        p.newLength = ScaledLength(p, ratio, room);
        if (p.newLength == 0 || !advance(p.newLength)) return false;
        shape.groupEnd[g] = cursor;
      }
    }
    shape.newContainerEnd = cursor;
    if (cursor - shape.newContainerStart > room.lengthLimit) return false;
  }
  return true;
}

bool HoldsEverything(const Shape& shape) {
  return std::all_of(shape.pieces.begin(), shape.pieces.end(),
                     [](const Piece& p) { return !p.fit.resized || p.newLength >= p.fit.minSectors; });
}

// The placement for a destination of `sectors`: the ratio of the two sizes, or the
// largest smaller one the room takes. False when not even the smallest does.
bool PlaceOn(const DiskLayout& source, Shape& shape, std::uint64_t sectors) {
  const std::optional<Room> room = RoomOn(source, shape, sectors);
  if (!room || source.totalSectors == 0) return false;
  std::uint64_t ratio = sectors > kMax64 / kRatioOne ? kMax64 : sectors * kRatioOne / source.totalSectors;
  ratio = std::max<std::uint64_t>(ratio, 1);
  if (!Place(shape, ratio, *room)) {
    // Raw partitions that keep their length and the alignment can leave less room than
    // the plain ratio gives; more room never fits worse.
    std::uint64_t low = 0, high = ratio;
    while (high - low > 1) {
      const std::uint64_t mid = low + (high - low) / 2;
      (Place(shape, mid, *room) ? low : high) = mid;
    }
    if (low == 0 || !Place(shape, low, *room)) return false;
  }
  return true;
}

bool Fits(const DiskLayout& source, Shape& shape, std::uint64_t sectors) {
  return PlaceOn(source, shape, sectors) && HoldsEverything(shape);
}

// The placed pieces written into a copy of the source's table.
bool WriteTable(const DiskLayout& source, const Shape& shape, std::uint64_t sectors, DiskLayout& out) {
  out = source;
  out.totalSectors = sectors;
  out.notes.clear();
  out.fault.clear();
  std::span<std::uint8_t> table = out.table;
  if (shape.style == kStyleGpt) {
    for (const Piece& p : shape.pieces) {
      const std::span<std::uint8_t> entry = table.subspan(p.entryOffset, gptentry::kMinEntrySize);
      put64(entry, gptentry::kFirstLba, p.newStart);
      put64(entry, gptentry::kLastLba, p.newStart + p.newLength - 1);
    }
    return RebuildGptTable(out.table, source.bytesPerSector, sectors, std::nullopt);
  }
  const auto put = [&](std::size_t offset, std::uint64_t start, std::uint64_t length) {
    clMbrEntry e = MbrEntryAt(table, offset / mbr::kEntryBytes);
    e.startLba = static_cast<std::uint32_t>(start);
    e.sectorCount = static_cast<std::uint32_t>(length);
    return start < kMbrLimit && length < kMbrLimit && PutMbrEntry(table, offset / mbr::kEntryBytes, e);
  };
  for (const Piece& p : shape.pieces) {
    if (!put(p.entryOffset, p.newStart, p.newLength)) return false;
  }
  if (shape.containerOffset != kNoOffset) {
    const std::uint64_t end = shape.groups == 1 ? shape.newContainerStart + shape.containerLength : shape.newContainerEnd;
    if (!put(shape.containerOffset, shape.newContainerStart, end - shape.newContainerStart)) return false;
  }
  for (std::size_t g = 1; g < shape.groups; ++g) {
    const std::size_t link = shape.linkOffset[g];
    if (link == kNoOffset) continue;
    if (g + 1 < shape.groups) {
      if (!put(link, shape.recordLba[g + 1], shape.groupEnd[g + 1] - shape.recordLba[g + 1])) return false;
    } else {
      // The last record links nowhere, whatever it did in the source.
      std::fill_n(table.begin() + static_cast<std::ptrdiff_t>(link), mbr::kEntryBytes, std::uint8_t{0});
    }
  }
  // A record after the MBR is found only through the link of the one before it.
  for (std::size_t g = 1; g + 1 < shape.groups; ++g) {
    if (shape.linkOffset[g] == kNoOffset) return false;
  }
  return true;
}

}  // namespace

FitPlan PlanFitLayout(const DiskLayout& source, std::span<const FitPartition> partitions,
                      std::uint64_t destinationSectors) {
  FitPlan plan;
  plan.refusal = FitRefusal::kNoLayout;
  try {
    Shape shape;
    shape.style = source.partitionStyle;
    const bool read = shape.style == kStyleMbr   ? ReadMbrShape(source, partitions, shape)
                      : shape.style == kStyleGpt ? ReadGptShape(source, partitions, shape)
                                                 : false;
    if (!read || shape.pieces.empty()) return plan;
    for (const Piece& p : shape.pieces) {
      if (p.fit.resized && p.fit.minSectors > p.fit.maxSectors) return plan;
    }
    if (Fits(source, shape, destinationSectors)) {
      if (WriteTable(source, shape, destinationSectors, plan.layout)) plan.refusal = FitRefusal::kNone;
      return plan;
    }
    // The smallest destination that holds it all: doubled until it does, then halved down.
    std::uint64_t low = destinationSectors, high = std::max<std::uint64_t>(destinationSectors, 1);
    for (;;) {
      if (high > kMax64 / 4) return plan;
      high *= 2;
      if (Fits(source, shape, high)) break;
      low = high;
    }
    while (high - low > 1) {
      const std::uint64_t mid = low + (high - low) / 2;
      (Fits(source, shape, mid) ? high : low) = mid;
    }
    plan.refusal = FitRefusal::kTooSmall;
    plan.neededSectors = high;
  } catch (const std::bad_alloc&) {
    plan.refusal = FitRefusal::kNoLayout;
  }
  return plan;
}
