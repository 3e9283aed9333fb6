#include "engine/plan/disk_layout.h"

#include <algorithm>
#include <limits>
#include <new>
#include <span>

#include "disk/mbr_layout.h"
#include "disk/partition_table.h"
#include "disk/gpt_table.h"
#include "engine/volume/volume_kind.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

bool ReadSector(clSectorDisk& disk, std::uint64_t lba, Bytes& sector) {
  return disk.Read(lba, sector.data(), 1);
}

// Every used entry of a record ends at or below LBA 2^32 - 1: what a 32-bit table can
// describe, and what the set-layout request can give back.
bool EndsFit32(std::span<const std::uint8_t> four) {
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const clMbrEntry e = MbrEntryAt(four, i);
    if (e.sectorCount == 0) continue;
    if (std::uint64_t{e.startLba} + e.sectorCount - 1 > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  return true;
}

// The MBR and its chain of extended boot records, entries rebased, in chain order. A disk
// is untrusted: the walk ends at a record that repeats, lies outside the first extended
// partition, holds an entry beyond 32 bits, or is one too many.
Bytes ReadMbrChain(clSectorDisk& disk, Bytes& sector, Bytes& sector0) {
  Bytes table;
  std::vector<std::uint64_t> visited{0};
  std::uint64_t lba = 0, extendedBase = 0, extendedEnd = 0;
  for (std::uint32_t records = 0;; ++records) {
    if (!ReadSector(disk, lba, sector) || !IsValidMbr(sector)) break;
    if (lba == 0) sector0 = sector;
    const std::size_t before = table.size();
    if (!CollectMbrEntries(table, sector, lba, extendedBase)) break;
    const auto four = std::span<const std::uint8_t>(table).subspan(before, mbr::kTableBytes);
    if (!EndsFit32(four)) {
      table.resize(before);
      break;
    }
    const int link = FindExtendedLink(four);
    if (link < 0 || records == kMaxExtendedRecords) break;
    const clMbrEntry next = MbrEntryAt(four, static_cast<std::size_t>(link));
    if (lba == 0) {
      extendedBase = next.startLba;
      extendedEnd = extendedBase + next.sectorCount;
    } else if (next.startLba < extendedBase || next.startLba >= extendedEnd) {
      break;
    }
    if (std::find(visited.begin(), visited.end(), next.startLba) != visited.end()) break;
    visited.push_back(next.startLba);
    lba = next.startLba;
  }
  return table;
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

void Read(clSectorDisk& disk, DiskLayout& layout) {
  Bytes sector(layout.bytesPerSector), sector0;
  Bytes table = ReadMbrChain(disk, sector, sector0);

  if (!AnyUsed(table)) {
    // A volume formatted at LBA 0 commonly reads as a valid MBR with four empty entries
    // (its table area is zero), so the boot sector decides before the empty table does.
    const std::uint8_t kind = ReadSector(disk, 0, sector) ? IdentifyBootSector(sector) : std::uint8_t{FS_NONE};
    if (IsVolumeKind(kind)) {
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
    if (table.empty()) return;
  }

  if (table.size() == mbr::kTableBytes && IsProtectiveMbr(sector0, layout.totalSectors)) {
    Bytes gpt;
    if (ReadGptTable(disk, layout.bytesPerSector, layout.totalSectors, gpt)) {
      layout.partitionStyle = kStyleGpt;
      layout.entryCount = mbr::kEntryCount;
      layout.table = std::move(gpt);
      return;
    }
  }
  layout.partitionStyle = kStyleMbr;
  layout.entryCount = static_cast<std::uint32_t>(table.size() / mbr::kEntryBytes);
  layout.table = std::move(table);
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
  } catch (const std::bad_alloc&) {
    layout.partitionStyle = kStyleNone;
    layout.entryCount = 0;
    layout.table.clear();
  }
  return layout;
}
