/*
 * Fills and prints the cloner's disk listing. ReadListedTable loads one disk's layout and lets
 * IdentifyEntry work on each partition with one shared sector buffer, from which FatVolumeLabel
 * then takes the label. PrintDiskList reads no disk: it formats what the structs already hold.
 * Path, model, size and mounts therefore have to be filled in elsewhere, and ReadListedTable has
 * to run before printing for a table to show.
 */
#include "tools/clone/listed_disk.h"

#include <algorithm>
#include <cinttypes>
#include <iterator>

#include "base/utf8_text.h"
#include "engine/plan/disk_layout.h"
#include "engine/plan/partition_entry_list.h"
#include "engine/plan/partition_number.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/volume/volume_kind.h"

namespace {
// Divides by 1024 until the value drops below it, so 1536 gives "1.5 KiB" while 1023 stays "1023
// bytes".
std::string Size(std::uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // The second test stops at the last unit, so anything from 1024 PiB up is still shown in PiB.
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%" PRIu64 " bytes", bytes);
  } else {
    // Rounding comes after the unit is chosen: 1048575 bytes print as "1024.0 KiB", not "1.0 MiB".
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  }
  return text;
}
}  // namespace

std::string FatVolumeLabel(std::uint8_t kind, const std::vector<std::uint8_t>& sector) {
  std::size_t sig = 0, at = 0;
  if (kind == FS_FAT12 || kind == FS_FAT16) {
    sig = bootsec::kFat1216ExtSig;
    at = bootsec::kFat1216Label;
  } else if (kind == FS_FAT32) {
    sig = bootsec::kFat32ExtSig;
    at = bootsec::kFat32Label;
  } else {
    return {};
  }
  // The size test comes first and covers both reads, because the signature lies before the label
  // in either FAT layout.
  if (sector.size() < at + bootsec::kLabelBytes || sector[sig] != bootsec::kExtendedSignature) return {};
  std::string label(sector.begin() + static_cast<std::ptrdiff_t>(at),
                    sector.begin() + static_cast<std::ptrdiff_t>(at + bootsec::kLabelBytes));
  // Compared while label is still the full field, before the trailing blanks are dropped below.
  if (label == bootsec::kNoLabel) return {};
  for (char& c : label)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

// Partitions are appended, so disk should come in with an empty list.
void ReadListedTable(clSectorDisk& source, clListedDisk& disk) {
  clPartitionEntryList list;
  if (!list.Load(ReadDiskLayout(source))) return;
  disk.tableRead = true;
  disk.sectorBytes = list.layout.bytesPerSector;
  disk.style = list.layout.partitionStyle;
  disk.fault = list.layout.fault;
  // Sized once from the table's own sector size and reused for every entry.
  std::vector<std::uint8_t> sector(list.layout.bytesPerSector);
  for (const auto& entry : list.entries) {
    if (entry->entryKind != EntryKind::Partition) continue;
    // Cleared each time so that bytes of the previous partition's sector can't pass for this one's
    // label.
    std::fill(sector.begin(), sector.end(), 0);
    // Has to precede the lines below, which take the kind from the entry and the label from
    // sector.
    IdentifyEntry(*entry, &source, sector);
    clListedPartition partition;
    partition.number = SystemPartitionNumber(list.layout, entry->partitionIndex);
    partition.start = entry->start;
    partition.length = entry->length;
    partition.kind = entry->fsKind;
    partition.label = FatVolumeLabel(entry->fsKind, sector);
    disk.partitions.push_back(std::move(partition));
  }
}

void PrintDiskList(std::FILE* out, const std::vector<clListedDisk>& disks) {
  // Indexed by disk.style, so the order has to follow the kStyle constants up to kStyleGpt.
  static const char* const kStyles[] = {"no partition table", "MBR", "GPT"};
  if (disks.empty()) std::fputs("no disks found\n", out);
  for (const clListedDisk& disk : disks) {
    std::fprintf(out, "%s: %s, %s (%" PRIu64 " bytes), sectors of %u bytes, %s", disk.path.c_str(),
                 disk.model.empty() ? "no model" : disk.model.c_str(), Size(disk.bytes).c_str(), disk.bytes,
                 disk.sectorBytes, disk.usb ? "USB" : "not USB");
    // A size of zero is tested first, so an empty card reader shows "no medium" rather than an
    // unreadable table.
    if (disk.bytes == 0) {
      std::fputs(", no medium", out);
    } else if (!disk.tableRead) {
      std::fputs(", partition table not readable", out);
    } else {
      std::fprintf(out, ", %s", disk.style <= kStyleGpt ? kStyles[disk.style] : "unknown table");
    }
    if (!disk.systemMount.empty())
      std::fprintf(out, ", holds the running system (mounted on %s)", disk.systemMount.c_str());
    for (std::size_t i = 0; i < disk.mounts.size(); ++i)
      std::fprintf(out, "%s%s", i == 0 ? ", volumes mounted on " : ", ", disk.mounts[i].c_str());
    std::fputc('\n', out);
    if (!disk.fault.empty()) std::fprintf(out, "  table fault: %s\n", disk.fault.c_str());
    for (const clListedPartition& p : disk.partitions) {
      std::fprintf(out, "  %-3u %-14s %10s  start %" PRIu64 ", %" PRIu64 " sectors", p.number,
                   Utf16ToUtf8(KindName(p.kind)).c_str(), Size(p.length * disk.sectorBytes).c_str(), p.start, p.length);
      if (!p.label.empty()) std::fprintf(out, ", label \"%s\"", p.label.c_str());
      std::fputc('\n', out);
    }
  }
}
