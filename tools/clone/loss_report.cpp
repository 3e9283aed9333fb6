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

// Appends one lost sector, extending the last entry when it is the same owner's next one.
void AddSector(std::vector<LossEntry>& entries, LossEntry sector, std::uint32_t sectorBytes) {
  if (!entries.empty() && SameKey(entries.back(), sector) &&
      entries.back().firstLba + entries.back().sectors == sector.firstLba) {
    ++entries.back().sectors;
    entries.back().bytesLost += sectorBytes;
    return;
  }
  sector.sectors = 1;
  sector.bytesLost = sectorBytes;
  entries.push_back(std::move(sector));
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
  std::vector<std::uint64_t> lbas;
  for (const clUnreadableRange& r : unreadable) {
    for (std::uint64_t lba = r.first; lba <= r.last && lba >= r.first; ++lba) lbas.push_back(lba);
  }
  report.unreadableSectors = lbas.size();
  std::vector<bool> placed(lbas.size(), false);

  for (const auto& entry : source.entries) {
    if (entry->entryKind != EntryKind::Partition || entry->length == 0) continue;
    const std::uint64_t start = entry->start;
    const std::uint64_t end = start + entry->length;
    const auto first = std::lower_bound(lbas.begin(), lbas.end(), start);
    const auto last = std::lower_bound(first, lbas.end(), end);
    if (first == last) continue;

    // Each lost sector's first named owner; the raw copy only says the rebuild was given up.
    std::map<std::uint64_t, const clLossCollector::Event*> owners;
    bool sectorBySector = false;
    for (const clLossCollector::Event& e : collector.Events()) {
      if (e.partitionIndex != entry->partitionIndex) continue;
      if (e.owner.kind == ReadOwnerKind::kRaw) {
        sectorBySector = true;
        continue;
      }
      for (std::uint64_t k = 0; k < e.count; ++k) owners.emplace(e.lba + k, &e);
    }
    PartitionLoss p;
    p.number = SystemPartitionNumber(source.layout, entry->partitionIndex);
    p.fileSystem = FileSystemName(entry->fsKind);
    p.fault = collector.Fallback(entry->partitionIndex);
    p.copy = sectorBySector || !p.fault.empty() ? (IsRebuiltKind(entry->fsKind) ? "sector-by-sector" : "raw") : "rebuilt";
    if (!IsRebuiltKind(entry->fsKind) && owners.empty()) p.copy = "raw";
    for (auto at = first; at != last; ++at) {
      placed[static_cast<std::size_t>(at - lbas.begin())] = true;
      const auto owner = owners.find(*at);
      LossEntry sector;
      sector.firstLba = *at;
      if (p.copy == "rebuilt" && owner != owners.end()) {
        std::tie(sector.kind, sector.path) = Describe(collector, *owner->second);
        sector.number = owner->second->owner.number;
        AddSector(p.lost, sector, sectorBytes);
        continue;
      }
      sector.kind = p.copy == "rebuilt" ? "unknown" : "raw";
      AddSector(p.lost, sector, sectorBytes);
      if (owner == owners.end()) continue;
      // What the given-up rebuild was reading when the sector failed.
      LossEntry named;
      named.firstLba = *at;
      std::tie(named.kind, named.path) = Describe(collector, *owner->second);
      named.number = owner->second->owner.number;
      AddSector(p.structure, named, sectorBytes);
    }
    report.partitions.push_back(std::move(p));
  }

  PartitionLoss outside;
  outside.fileSystem = "raw";
  outside.copy = "raw";
  for (std::size_t i = 0; i < lbas.size(); ++i) {
    if (placed[i]) continue;
    LossEntry sector;
    sector.kind = "raw";
    sector.firstLba = lbas[i];
    AddSector(outside.lost, sector, sectorBytes);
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
