#include "engine/plan/disk_layout.h"

#include <algorithm>
#include <cinttypes>
#include <limits>
#include <new>
#include <span>

#include "disk/mbr_layout.h"
#include "disk/partition_table.h"
#include "disk/gpt_table.h"
#include "engine/plan/gpt_notes.h"
#include "engine/plan/layout_note.h"
#include "engine/plan/mbr_chain.h"
#include "engine/volume/volume_kind.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

bool ReadSector(clSectorDisk& disk, std::uint64_t lba, Bytes& sector) {
  return disk.Read(lba, sector.data(), 1);
}

bool AnyUsed(std::span<const std::uint8_t> table) {
  for (std::size_t i = 0; i < table.size() / mbr::kEntryBytes; ++i) {
    if (MbrEntryAt(table, i).sectorCount != 0) return true;
  }
  return false;
}

bool IsVolumeKind(std::uint8_t kind) {
  return kind == FS_FAT12 || kind == FS_FAT16 || kind == FS_FAT32 || kind == FS_NTFS || kind == FS_EXFAT;
}

// Any used entry of type 0xEE in the MBR makes the disk a GPT disk, whatever its length:
// a GPT copied onto a larger disk keeps the smaller one's, and a hybrid MBR lists others.
// Such an entry is never a partition to copy.
bool HasProtectiveEntry(std::span<const std::uint8_t> four, std::uint32_t& others) {
  bool found = false;
  others = 0;
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const clMbrEntry e = MbrEntryAt(four, i);
    if (e.sectorCount == 0) continue;
    if (e.type == mbr::kTypeProtective)
      found = true;
    else
      ++others;
  }
  return found;
}

void ReadGpt(clSectorDisk& disk, DiskLayout& layout, std::uint32_t otherEntries) {
  Bytes gpt;
  clGptReadReport report;
  const bool read = ReadGptTable(disk, layout.bytesPerSector, layout.totalSectors, gpt, &report);
  NoteGptRead(report, read, layout.totalSectors, layout.notes, layout.fault);
  if (!read) return;
  if (otherEntries != 0)
    layout.notes.push_back(LayoutNote("the MBR lists %" PRIu32 " partitions besides its protective entry (a hybrid "
                                      "MBR); the GPT is what is cloned, and the destination gets a protective MBR",
                                      otherEntries));
  layout.partitionStyle = kStyleGpt;
  layout.entryCount = mbr::kEntryCount;
  layout.table = std::move(gpt);
}

void Read(clSectorDisk& disk, DiskLayout& layout) {
  Bytes sector0(layout.bytesPerSector);
  if (!ReadSector(disk, 0, sector0)) {
    layout.fault = "sector 0, which holds the partition table, cannot be read";
    return;
  }
  clMbrChain chain = ReadMbrChain(disk, sector0, layout.totalSectors);
  Bytes table = std::move(chain.table);
  layout.notes = std::move(chain.notes);
  layout.fault = std::move(chain.fault);

  if (!AnyUsed(table)) {
    // A volume formatted at LBA 0 commonly reads as a valid MBR with four empty entries
    // (its table area is zero), so the boot sector decides before the empty table does.
    const std::uint8_t kind = IdentifyBootSector(sector0);
    if (IsVolumeKind(kind)) {
      // What the MBR reader made of its boot code is no news about the volume.
      layout.notes.clear();
      layout.fault.clear();
      Bytes entry(mbr::kEntryBytes, 0);
      clMbrEntry e;
      e.type = kind;
      // Past 2^32 sectors the field cannot say the length; the plan refuses such a disk.
      e.sectorCount = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(layout.totalSectors, std::numeric_limits<std::uint32_t>::max()));
      PutMbrEntry(entry, 0, e);
      layout.partitionStyle = kStyleNone;
      layout.entryCount = 1;
      layout.table = std::move(entry);
      return;
    }
    if (table.empty()) {
      if (layout.fault.empty()) layout.fault = WhyNotAnMbr(sector0);
      return;
    }
  }

  std::uint32_t others = 0;
  if (HasProtectiveEntry(std::span<const std::uint8_t>(table).first(mbr::kTableBytes), others)) {
    // Shown as the MBR it is when no GPT copy can be used; the fault keeps it from a clone.
    layout.partitionStyle = kStyleMbr;
    layout.entryCount = mbr::kEntryCount;
    layout.table.assign(table.begin(), table.begin() + mbr::kTableBytes);
    ReadGpt(disk, layout, others);
    return;
  }
  layout.partitionStyle = kStyleMbr;
  layout.entryCount = static_cast<std::uint32_t>(table.size() / mbr::kEntryBytes);
  layout.table = std::move(table);
}

// A partition reaching past the disk's end cannot be read whole: the table is damaged or
// belongs to a larger disk, and a clone would copy sectors that are not there.
std::string PastEndFault(const DiskLayout& layout) {
  if (layout.totalSectors == 0) return {};
  std::uint32_t index = 0;
  const auto check = [&](std::uint64_t start, std::uint64_t length) -> std::string {
    ++index;
    if (length <= layout.totalSectors && start <= layout.totalSectors - length) return {};
    return LayoutNote("partition %" PRIu32 " (LBA %" PRIu64 ", %" PRIu64
                      " sectors) reaches past the end of the disk, which has %" PRIu64 " sectors",
                      index, start, length, layout.totalSectors);
  };
  if (layout.partitionStyle == kStyleGpt) {
    std::vector<clGptExtent> extents;
    if (!GptTableExtents(layout.table, extents)) return {};
    for (const clGptExtent& e : extents) {
      if (e.lastLba < e.firstLba) continue;
      if (std::string why = check(e.firstLba, e.lastLba - e.firstLba + 1); !why.empty()) return why;
    }
    return {};
  }
  if (layout.partitionStyle != kStyleMbr) return {};
  for (std::size_t i = 0; i < layout.table.size() / mbr::kEntryBytes; ++i) {
    const clMbrEntry e = MbrEntryAt(layout.table, i);
    if (e.sectorCount == 0 || IsExtendedType(e.type)) continue;
    if (std::string why = check(e.startLba, e.sectorCount); !why.empty()) return why;
  }
  return {};
}
}  // namespace

DiskLayout ReadDiskLayout(clSectorDisk& disk) {
  DiskLayout layout;
  layout.diskNumber = static_cast<std::uint32_t>(disk.DiskNumber());
  layout.bytesPerSector = disk.GetSectorSize();
  layout.totalSectors = disk.GetSectorCount();
  if (layout.bytesPerSector < kMinLayoutSectorSize || layout.bytesPerSector > kMaxLayoutSectorSize) return layout;
  try {
    Read(disk, layout);
    if (layout.fault.empty()) layout.fault = PastEndFault(layout);
  } catch (const std::bad_alloc&) {
    layout.partitionStyle = kStyleNone;
    layout.entryCount = 0;
    layout.table.clear();
    layout.notes.clear();
    layout.fault.clear();
  }
  return layout;
}
