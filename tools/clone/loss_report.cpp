#include "tools/clone/loss_report.h"

#include <algorithm>
#include <cinttypes>
#include <map>
#include <tuple>

#include "base/utf8_text.h"
#include "engine/plan/partition_number.h"
#include "engine/volume/volume_kind.h"

namespace {

// The NTFS system files by record, for a lost record the walk never came to name.
constexpr const char* kSystemFileNames[] = {"\\$MFT",    "\\$MFTMirr", "\\$LogFile", "\\$Volume",
                                            "\\$AttrDef", "\\",         "\\$Bitmap",  "\\$Boot",
                                            "\\$BadClus", "\\$Secure",  "\\$UpCase",  "\\$Extend"};

// The JSON's file system: a rebuilt volume's kind, else raw.
std::string FileSystemName(std::uint8_t kind) { return IsRebuiltKind(kind) ? Utf16ToUtf8(KindName(kind)) : "raw"; }

// A folder's path as the user writes it: without the walk's closing backslash.
std::string ShownPath(std::string path) {
  if (path.size() > 1 && path.back() == '\\') path.pop_back();
  return path;
}

// Where the walk put the event's record, else the system file it is.
std::string RecordPath(const clLossCollector& collector, const clLossCollector::Event& e) {
  std::string path = collector.RecordPath(e.partitionIndex, e.owner.number);
  if (path.empty() && e.owner.number < std::size(kSystemFileNames)) path = kSystemFileNames[e.owner.number];
  return ShownPath(path);
}

// The report's kind and path of what an event's owner read.
std::pair<std::string, std::string> Describe(const clLossCollector& collector, const clLossCollector::Event& e) {
  switch (e.owner.kind) {
    case ReadOwnerKind::kFileData: return {"file", ShownPath(e.path)};
    case ReadOwnerKind::kBootArea: return {"boot-sector", {}};
    case ReadOwnerKind::kFat: return {"fat", {}};
    case ReadOwnerKind::kFolder: return {"folder", ShownPath(e.path)};
    case ReadOwnerKind::kMftRecord: return {"mft-record", RecordPath(collector, e)};
    case ReadOwnerKind::kFolderIndex: return {"folder-index", e.path.empty() ? RecordPath(collector, e) : ShownPath(e.path)};
    case ReadOwnerKind::kVolumeBitmap: return {"volume-bitmap", "\\$Bitmap"};
    case ReadOwnerKind::kMetadata: return {"metadata", e.path.empty() ? RecordPath(collector, e) : ShownPath(e.path)};
    case ReadOwnerKind::kRaw: return {"raw", {}};
    case ReadOwnerKind::kUnknown:
    default: return {e.path.empty() ? "unknown" : "metadata", ShownPath(e.path)};
  }
}

bool SameKey(const LossEntry& a, const LossEntry& b) {
  return a.kind == b.kind && a.path == b.path && a.number == b.number;
}

// Appends lost sectors that follow each other, extending the last entry when they are the
// same owner's next ones.
void AddSectors(std::vector<LossEntry>& entries, LossEntry piece, std::uint64_t sectors, std::uint32_t sectorBytes) {
  if (!entries.empty() && SameKey(entries.back(), piece) &&
      entries.back().firstLba + entries.back().sectors == piece.firstLba) {
    entries.back().sectors += sectors;
    entries.back().bytesLost += sectors * sectorBytes;
    return;
  }
  piece.sectors = sectors;
  piece.bytesLost = sectors * sectorBytes;
  entries.push_back(std::move(piece));
}

// [first, end) in disk sectors. An inclusive last of UINT64_MAX loses that one sector,
// which no disk has.
struct Span {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
};

Span SpanOf(std::uint64_t first, std::uint64_t count) {
  return {first, count > UINT64_MAX - first ? UINT64_MAX : first + count};
}

Span SpanOf(const clUnreadableRange& r) {
  return {r.first, r.last < r.first ? r.first : (r.last == UINT64_MAX ? UINT64_MAX : r.last + 1)};
}

// Each sector's first named owner, as disjoint ranges: first -> (end, event).
using OwnerMap = std::map<std::uint64_t, std::pair<std::uint64_t, const clLossCollector::Event*>>;

// Gives the event the sectors of span no earlier event claimed.
void Claim(OwnerMap& owners, Span span, const clLossCollector::Event* event) {
  std::uint64_t at = span.first;
  auto next = owners.upper_bound(at);
  if (next != owners.begin() && std::prev(next)->second.first > at) at = std::prev(next)->second.first;
  while (at < span.end) {
    if (next != owners.end() && next->first <= at) {
      at = std::max(at, next->second.first);
      ++next;
      continue;
    }
    const std::uint64_t gapEnd = next == owners.end() ? span.end : std::min(span.end, next->first);
    owners.emplace_hint(next, at, std::pair{gapEnd, event});
    at = gapEnd;
  }
}

// Calls emit(first, end, event) for the pieces of span in lba order; event null where no one
// claimed the sectors.
template <typename Emit>
void Split(const OwnerMap& owners, Span span, Emit emit) {
  auto next = owners.upper_bound(span.first);
  if (next != owners.begin() && std::prev(next)->second.first > span.first) --next;
  std::uint64_t at = span.first;
  while (at < span.end) {
    if (next != owners.end() && next->first <= at) {
      const std::uint64_t end = std::min(span.end, next->second.first);
      emit(at, end, next->second.second);
      at = end;
      ++next;
      continue;
    }
    const std::uint64_t end = next == owners.end() ? span.end : std::min(span.end, next->first);
    emit(at, end, nullptr);
    at = end;
  }
}

std::string LbaText(const LossEntry& e) {
  char text[64];
  if (e.sectors == 1) {
    std::snprintf(text, sizeof text, "LBA %" PRIu64, e.firstLba);
  } else {
    std::snprintf(text, sizeof text, "LBA %" PRIu64 "-%" PRIu64, e.firstLba, e.firstLba + e.sectors - 1);
  }
  return text;
}

std::string OwnerText(const LossEntry& e) {
  std::string what;
  if (e.kind == "file") what = "file";
  else if (e.kind == "folder") what = "folder";
  else if (e.kind == "boot-sector") what = "boot sector";
  else if (e.kind == "fat") what = "FAT copy " + std::to_string(e.number);
  else if (e.kind == "mft-record") what = "MFT record " + std::to_string(e.number);
  else if (e.kind == "folder-index") what = "index of the folder";
  else if (e.kind == "volume-bitmap") what = "volume bitmap";
  else if (e.kind == "metadata") what = "metadata of";
  else if (e.kind == "raw") what = "unreadable sectors";
  else what = "sectors of no known owner";
  if (!e.path.empty() && e.kind != "volume-bitmap") what += " " + e.path;
  return what;
}

// Ranges shown on an owner's line; the rest are counted, and all are in the JSON report.
constexpr std::size_t kShownRanges = 8;

// Entries of one owner on one line each: the owner, its bytes and where they lay.
void PrintEntries(std::FILE* out, const char* lead, const std::vector<LossEntry>& entries) {
  // Owners in the order first met, each with its entries.
  std::map<std::tuple<std::string, std::string, std::uint64_t>, std::size_t> slot;
  std::vector<std::vector<const LossEntry*>> owners;
  for (const LossEntry& e : entries) {
    const auto [at, added] = slot.try_emplace({e.kind, e.path, e.number}, owners.size());
    if (added) owners.emplace_back();
    owners[at->second].push_back(&e);
  }
  for (const std::vector<const LossEntry*>& mine : owners) {
    std::uint64_t bytes = 0;
    std::string where;
    for (std::size_t k = 0; k < mine.size(); ++k) {
      bytes += mine[k]->bytesLost;
      if (k < kShownRanges) where += (where.empty() ? "" : ", ") + LbaText(*mine[k]);
    }
    if (mine.size() > kShownRanges) where += ", ... " + std::to_string(mine.size()) + " ranges in all";
    std::fprintf(out, "    %s%s: %" PRIu64 " bytes lost (%s)\n", lead, OwnerText(*mine.front()).c_str(), bytes,
                 where.c_str());
  }
}

}  // namespace

LossReport BuildLossReport(const clLossCollector& collector, const std::vector<clUnreadableRange>& unreadable,
                           const clPartitionEntryList& source, std::uint32_t sectorBytes) {
  LossReport report;
  report.sectorBytes = sectorBytes;
  for (const clUnreadableRange& r : unreadable) {
    const Span s = SpanOf(r);
    report.unreadableSectors += s.end - s.first;
  }
  std::vector<Span> partitionSpans;

  for (const auto& entry : source.entries) {
    if (entry->entryKind != EntryKind::Partition || entry->length == 0) continue;
    const Span whole = SpanOf(entry->start, entry->length);
    partitionSpans.push_back(whole);
    // The unreadable ranges are sorted and disjoint: those ending after the partition's start.
    auto first = std::lower_bound(unreadable.begin(), unreadable.end(), whole.first,
                                  [](const clUnreadableRange& r, std::uint64_t lba) { return r.last < lba; });
    if (first == unreadable.end() || first->first >= whole.end) continue;

    // Each lost sector's first named owner; the raw copy only says the rebuild was given up.
    OwnerMap owners;
    bool sectorBySector = false;
    for (const clLossCollector::Event& e : collector.Events()) {
      if (e.partitionIndex != entry->partitionIndex) continue;
      if (e.owner.kind == ReadOwnerKind::kRaw) {
        sectorBySector = true;
        continue;
      }
      Claim(owners, SpanOf(e.lba, e.count), &e);
    }
    PartitionLoss p;
    p.number = SystemPartitionNumber(source.layout, entry->partitionIndex);
    p.fileSystem = FileSystemName(entry->fsKind);
    p.fault = collector.Fallback(entry->partitionIndex);
    p.copy = sectorBySector || !p.fault.empty() ? (IsRebuiltKind(entry->fsKind) ? "sector-by-sector" : "raw") : "rebuilt";
    if (!IsRebuiltKind(entry->fsKind) && owners.empty()) p.copy = "raw";
    const bool rebuilt = p.copy == "rebuilt";
    const auto piece = [&](std::uint64_t at, std::uint64_t end, const clLossCollector::Event* owner) {
      LossEntry lost;
      lost.firstLba = at;
      if (rebuilt && owner != nullptr) {
        std::tie(lost.kind, lost.path) = Describe(collector, *owner);
        lost.number = owner->owner.number;
        AddSectors(p.lost, std::move(lost), end - at, sectorBytes);
        return;
      }
      lost.kind = rebuilt ? "unknown" : "raw";
      AddSectors(p.lost, std::move(lost), end - at, sectorBytes);
      if (owner == nullptr) return;
      // What the given-up rebuild was reading when the sectors failed.
      LossEntry named;
      named.firstLba = at;
      std::tie(named.kind, named.path) = Describe(collector, *owner);
      named.number = owner->owner.number;
      AddSectors(p.structure, std::move(named), end - at, sectorBytes);
    };
    for (auto r = first; r != unreadable.end() && r->first < whole.end; ++r) {
      const Span s = SpanOf(*r);
      Split(owners, {std::max(s.first, whole.first), std::min(s.end, whole.end)}, piece);
    }
    report.partitions.push_back(std::move(p));
  }

  // What no partition holds, found by stepping over the partitions in disk order.
  std::sort(partitionSpans.begin(), partitionSpans.end(),
            [](const Span& a, const Span& b) { return a.first < b.first; });
  PartitionLoss outside;
  outside.fileSystem = "raw";
  outside.copy = "raw";
  std::size_t k = 0;
  std::uint64_t coveredTo = 0;  // every sector below it before partitionSpans[k] lies in a partition
  for (const clUnreadableRange& r : unreadable) {
    Span s = SpanOf(r);
    while (s.first < s.end) {
      while (k < partitionSpans.size() && partitionSpans[k].first <= s.first) {
        coveredTo = std::max(coveredTo, partitionSpans[k].end);
        ++k;
      }
      if (coveredTo > s.first) {
        s.first = std::min(coveredTo, s.end);
        continue;
      }
      const std::uint64_t end = k < partitionSpans.size() ? std::min(s.end, partitionSpans[k].first) : s.end;
      LossEntry lost;
      lost.kind = "raw";
      lost.firstLba = s.first;
      AddSectors(outside.lost, std::move(lost), end - s.first, sectorBytes);
      s.first = end;
    }
  }
  if (!outside.lost.empty()) report.partitions.insert(report.partitions.begin(), std::move(outside));
  return report;
}

void PrintLossReport(std::FILE* out, const LossReport& report) {
  if (report.partitions.empty()) return;
  std::fprintf(out, "What the unreadable sectors hit:\n");
  for (const PartitionLoss& p : report.partitions) {
    if (p.number == 0) {
      std::fprintf(out, "  outside every partition:\n");
    } else if (p.copy == "rebuilt") {
      std::fprintf(out, "  partition %u (%s):\n", p.number, p.fileSystem.c_str());
    } else if (p.copy == "sector-by-sector") {
      std::fprintf(out, "  partition %u (%s, copied sector by sector%s%s):\n", p.number, p.fileSystem.c_str(),
                   p.fault.empty() ? "" : ": ", p.fault.c_str());
    } else {
      std::fprintf(out, "  partition %u (copied raw, no file system known):\n", p.number);
    }
    PrintEntries(out, "", p.lost);
    PrintEntries(out, "read when the rebuild gave up: ", p.structure);
  }
}
