#include "tools/clone/loss_report.h"

#include <algorithm>
#include <cinttypes>
#include <fstream>
#include <tuple>

#include "base/utf8_text.h"
#include "engine/plan/partition_number.h"
#include "engine/volume/volume_kind.h"

namespace {

// The NTFS system files by record, for a lost record the walk never came to name.
constexpr const char* kSystemFileNames[] = {"\\$MFT",    "\\$MFTMirr", "\\$LogFile", "\\$Volume",
                                            "\\$AttrDef", "\\",         "\\$Bitmap",  "\\$Boot",
                                            "\\$BadClus", "\\$Secure",  "\\$UpCase",  "\\$Extend"};

bool SameOwner(const clReadOwner& a, const clReadOwner& b) { return a.kind == b.kind && a.number == b.number; }

const char* FileSystemName(std::uint8_t kind) {
  switch (kind) {
    case FS_FAT12: return "FAT12";
    case FS_FAT16: return "FAT16";
    case FS_FAT32: return "FAT32";
    case FS_NTFS: return "NTFS";
    default: return "raw";
  }
}

bool Rebuilt(std::uint8_t kind) { return kind == FS_FAT12 || kind == FS_FAT16 || kind == FS_FAT32 || kind == FS_NTFS; }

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

// Owners whose record number names the file they belong to.
bool NamedByRecord(ReadOwnerKind kind) {
  return kind == ReadOwnerKind::kMftRecord || kind == ReadOwnerKind::kFolderIndex || kind == ReadOwnerKind::kMetadata;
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

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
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

// Entries of one owner on one line each: the owner, its bytes and where they lay.
void PrintEntries(std::FILE* out, const char* lead, const std::vector<LossEntry>& entries) {
  std::vector<bool> shown(entries.size(), false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (shown[i]) continue;
    std::uint64_t bytes = 0;
    std::string where;
    for (std::size_t j = i; j < entries.size(); ++j) {
      if (shown[j] || !SameKey(entries[i], entries[j])) continue;
      shown[j] = true;
      bytes += entries[j].bytesLost;
      where += (where.empty() ? "" : ", ") + LbaText(entries[j]);
    }
    std::fprintf(out, "    %s%s: %" PRIu64 " bytes lost (%s)\n", lead, OwnerText(entries[i]).c_str(), bytes,
                 where.c_str());
  }
}

void JsonEntries(std::string& out, const char* name, std::uint32_t partition, const std::vector<LossEntry>& entries) {
  out += std::string("      \"") + name + "\": [";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const LossEntry& e = entries[i];
    out += i == 0 ? "\n" : ",\n";
    out += "        {\"partition\": " + std::to_string(partition) + ", \"kind\": " + JsonString(e.kind) +
           ", \"path\": " + (e.path.empty() ? std::string("null") : JsonString(e.path));
    if (e.kind == "fat") out += ", \"fatCopy\": " + std::to_string(e.number);
    if (e.kind == "mft-record") out += ", \"record\": " + std::to_string(e.number);
    out += ", \"firstLba\": " + std::to_string(e.firstLba) + ", \"sectors\": " + std::to_string(e.sectors) +
           ", \"bytesLost\": " + std::to_string(e.bytesLost) + "}";
  }
  out += entries.empty() ? "]" : "\n      ]";
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& why) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (file) file.close();
  if (!file) {
    why = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

void clLossCollector::OnUnreadable(const clReadLoss& loss) {
  const std::uint64_t scale =
      diskSectorBytes_ != 0 && loss.sectorBytes > diskSectorBytes_ ? loss.sectorBytes / diskSectorBytes_ : 1;
  if (loss.count == 0 || loss.lba > UINT64_MAX / scale) return;
  try {
    std::string path = Utf16ToUtf8(loss.path);
    const std::uint64_t lba = loss.lba * scale;
    const std::uint64_t count = std::uint64_t{loss.count} * scale;
    if (!events_.empty()) {
      Event& last = events_.back();
      if (last.partitionIndex == loss.partitionIndex && SameOwner(last.owner, loss.owner) && last.path == path &&
          last.lba + last.count == lba) {
        last.count += count;
        return;
      }
    }
    if (NamedByRecord(loss.owner.kind) && path.empty())
      recordPaths_.emplace(std::pair{loss.partitionIndex, loss.owner.number}, std::string());
    events_.push_back({loss.partitionIndex, lba, count, loss.owner, std::move(path)});
  } catch (...) {
    // Out of memory loses a report line, never the clone.
  }
}

void clLossCollector::OnRecordNamed(std::uint32_t partitionIndex, std::uint64_t record, std::u16string_view path) {
  const auto at = recordPaths_.find({partitionIndex, record});
  if (at == recordPaths_.end() || !at->second.empty()) return;
  try {
    at->second = Utf16ToUtf8(path);
  } catch (...) {
  }
}

void clLossCollector::OnFallback(std::uint32_t partitionIndex, const std::string& why) {
  try {
    fallbacks_[partitionIndex] = why;
  } catch (...) {
  }
}

std::string clLossCollector::RecordPath(std::uint32_t partitionIndex, std::uint64_t record) const {
  const auto at = recordPaths_.find({partitionIndex, record});
  return at == recordPaths_.end() ? std::string() : at->second;
}

std::string clLossCollector::Fallback(std::uint32_t partitionIndex) const {
  const auto at = fallbacks_.find(partitionIndex);
  return at == fallbacks_.end() ? std::string() : at->second;
}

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
    p.copy = sectorBySector || !p.fault.empty() ? (Rebuilt(entry->fsKind) ? "sector-by-sector" : "raw") : "rebuilt";
    if (!Rebuilt(entry->fsKind) && owners.empty()) p.copy = "raw";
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
    PrintEntries(out, "in the structure that failed: ", p.structure);
  }
}

bool WriteLossJson(const std::string& path, const LossReport& report, std::string& why) {
  std::string out;
  try {
    out = "{\n  \"schema\": \"kestovar-loss-report/1\",\n  \"sectorSize\": " + std::to_string(report.sectorBytes) +
          ",\n  \"unreadableSectors\": " + std::to_string(report.unreadableSectors) + ",\n  \"partitions\": [";
    for (std::size_t i = 0; i < report.partitions.size(); ++i) {
      const PartitionLoss& p = report.partitions[i];
      out += i == 0 ? "\n" : ",\n";
      out += "    {\n      \"partition\": " + std::to_string(p.number) + ",\n      \"fileSystem\": " +
             JsonString(p.fileSystem) + ",\n      \"copy\": " + JsonString(p.copy) + ",\n      \"fault\": " +
             (p.fault.empty() ? std::string("null") : JsonString(p.fault)) + ",\n";
      JsonEntries(out, "lost", p.number, p.lost);
      out += ",\n";
      JsonEntries(out, "structure", p.number, p.structure);
      out += "\n    }";
    }
    out += report.partitions.empty() ? "]\n}\n" : "\n  ]\n}\n";
  } catch (...) {
    why = "no memory for the report";
    return false;
  }
  return WriteWhole(path, out, why);
}

bool WriteRescueMapfile(const std::string& path, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& readAreas,
                        const std::vector<clUnreadableRange>& unreadable, std::uint64_t diskSectors,
                        std::uint32_t sectorBytes, std::string& why) {
  struct Block {
    std::uint64_t first, end;
    char status;
  };
  std::vector<Block> blocks;
  std::string out;
  try {
    std::size_t a = 0, u = 0;
    std::uint64_t pos = 0;
    while (pos < diskSectors) {
      while (u < unreadable.size() && unreadable[u].last < pos) ++u;
      while (a < readAreas.size() && readAreas[a].second <= pos) ++a;
      char status = '?';
      std::uint64_t next = diskSectors;
      if (u < unreadable.size() && unreadable[u].first <= pos) {
        status = '-';
        next = std::min(next, unreadable[u].last + 1);
      } else {
        if (u < unreadable.size()) next = std::min(next, unreadable[u].first);
        if (a < readAreas.size() && readAreas[a].first <= pos) {
          status = '+';
          next = std::min(next, readAreas[a].second);
        } else if (a < readAreas.size()) {
          next = std::min(next, readAreas[a].first);
        }
      }
      if (!blocks.empty() && blocks.back().status == status) {
        blocks.back().end = next;
      } else {
        blocks.push_back({pos, next, status});
      }
      pos = next;
    }
    out = "# Mapfile. Created by kestovar-clone\n"
          "# '+' read and copied, '-' unreadable (written as zeros), '?' never read (free space, unused areas)\n"
          "# current_pos  current_status  current_pass\n0x00000000     +               1\n"
          "#      pos        size  status\n";
    for (const Block& b : blocks) {
      char line[80];
      std::snprintf(line, sizeof line, "0x%08" PRIX64 "  0x%08" PRIX64 "  %c\n", b.first * sectorBytes,
                    (b.end - b.first) * sectorBytes, b.status);
      out += line;
    }
  } catch (...) {
    why = "no memory for the mapfile";
    return false;
  }
  return WriteWhole(path, out, why);
}
