#include "disk/gpt_table.h"

#include <algorithm>
#include <limits>
#include <new>

#include "base/byte_order.h"
#include "base/crc32.h"
#include "disk/gpt_layout.h"
#include "disk/partition_table.h"
#include "disk/gpt_entry_layout.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

bool SectorSizeUsable(std::uint32_t bytesPerSector) {
  return bytesPerSector >= kMinLayoutSectorSize && bytesPerSector <= kMaxLayoutSectorSize;
}

bool Allocate(Bytes& buffer, std::uint64_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() || bytes > buffer.max_size()) return false;
  try {
    buffer.assign(static_cast<std::size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ReadRun(clSectorDisk& disk, std::uint64_t lba, std::uint64_t sectors, std::uint32_t bytesPerSector, Bytes& out) {
  if (sectors > std::numeric_limits<std::uint32_t>::max()) return false;
  if (!Allocate(out, sectors * bytesPerSector)) return false;
  return disk.Read(lba, out.data(), static_cast<std::uint32_t>(sectors));
}

std::uint64_t SectorsFor(std::uint64_t bytes, std::uint32_t bytesPerSector) {
  return bytes / bytesPerSector + (bytes % bytesPerSector != 0 ? 1 : 0);
}

// Entry count x size of a header, when the entry size is one we can walk and the array is
// small and in whole 512-byte units.
bool ArrayShape(std::span<const std::uint8_t> header, std::uint64_t& bytes) {
  if (header.size() < gpt::kMinHeaderSize) return false;
  const std::uint32_t entrySize = le32(header, gpt::kEntrySize);
  if (entrySize < gptentry::kMinEntrySize || entrySize % gptentry::kEntrySizeAlign != 0) return false;
  bytes = GptEntryArrayBytes(header);
  return bytes <= gpttable::kMaxEntryArrayBytes && bytes % gpttable::kEntryArrayUnit == 0;
}

std::span<const std::uint8_t> HeaderOf(std::span<const std::uint8_t> table, std::size_t at) {
  return table.subspan(at, gpttable::kHeaderBytes);
}

bool ExtentsInside(std::span<const std::uint8_t> table, std::uint64_t firstUsable, std::uint64_t lastUsable) {
  std::vector<clGptExtent> extents;
  if (!GptTableExtents(table, extents)) return false;
  return std::all_of(extents.begin(), extents.end(), [&](const clGptExtent& e) {
    return e.firstLba >= firstUsable && e.firstLba <= e.lastLba && e.lastLba <= lastUsable;
  });
}

void PutHeaderCrc(std::span<std::uint8_t> header) {
  const std::uint32_t size = le32(header, gpt::kHeaderSize);
  put32(header, gpt::kHeaderCrc, 0);
  put32(header, gpt::kHeaderCrc, Crc32(header.data(), size));
}

// One header in a sector of its own, zero past the 512 bytes it may use.
bool HeaderSector(std::span<const std::uint8_t> header, std::uint32_t bytesPerSector, Bytes& sector) {
  if (!Allocate(sector, bytesPerSector)) return false;
  std::copy(header.begin(), header.end(), sector.begin());
  return true;
}
}  // namespace

namespace {
// One copy of a GPT as read: the header and its array in a table buffer of their own
// (header at 0, the backup's place empty, array at 1024).
struct clGptCopy {
  Bytes table;
  std::uint64_t backupLba = 0;  // the backup header's place in the disk this copy describes
};

bool HasSignature(std::span<const std::uint8_t> header) {
  return header.size() >= gpt::kSignatureBytes &&
         std::equal(header.begin(), header.begin() + gpt::kSignatureBytes, gpt::kSignatureText);
}

// Where a header puts its array and its usable range: the primary's array after the
// primary header and wholly before the usable range, the backup's array after the usable
// range and wholly before the backup header, all of it inside the disk. Tools leave room
// between them (a usable range from LBA 2048, as partitions at 1 MiB want), so only order
// and overlap count. A primary naming a backup past the disk's end describes the larger
// disk it was copied from; with nothing here to check that against, it counts only in the
// layout every tool writes, the backup array filling the space before that backup exactly.
bool PlacesFit(std::span<const std::uint8_t> header, bool primary, std::uint64_t totalSectors,
               std::uint64_t arraySectors) {
  const std::uint64_t firstUsable = le64(header, gpt::kFirstUsableLba);
  const std::uint64_t lastUsable = le64(header, gpt::kLastUsableLba);
  const std::uint64_t arrayLba = le64(header, gpt::kEntryArrayLba);
  const std::uint64_t ownLba = le64(header, gpt::kMyLba);
  // Room for the primary header and an array before the usable range, the usable range
  // possibly empty.
  if (firstUsable < gpttable::kEntryArrayLba + arraySectors || lastUsable + 1 < firstUsable) return false;
  if (!primary) {
    // Backup array after the usable range, ending before this header, which lies inside.
    return ownLba < totalSectors && lastUsable < arrayLba && arrayLba < ownLba && ownLba - arrayLba >= arraySectors;
  }
  if (arrayLba < gpttable::kEntryArrayLba || arrayLba > firstUsable || firstUsable - arrayLba < arraySectors)
    return false;
  const std::uint64_t backupLba = le64(header, gpt::kAlternateLba);
  if (backupLba < totalSectors) {
    // The backup's array fits between the usable range and the backup header.
    return lastUsable < backupLba && backupLba - lastUsable > arraySectors;
  }
  return backupLba != std::numeric_limits<std::uint64_t>::max() && arrayLba == gpttable::kEntryArrayLba &&
         firstUsable == gpttable::kEntryArrayLba + arraySectors && backupLba >= 2 * arraySectors + 2 &&
         lastUsable == backupLba - arraySectors - 1;
}

GptCopyFault ReadCopy(clSectorDisk& disk, std::uint32_t bytesPerSector, std::uint64_t totalSectors,
                      std::uint64_t lba, bool primary, clGptCopy& copy, Bytes& headerSector) {
  if (lba >= totalSectors) return GptCopyFault::kPastEnd;
  if (!ReadRun(disk, lba, 1, bytesPerSector, headerSector)) return GptCopyFault::kUnreadable;
  const auto header = std::span<const std::uint8_t>(headerSector).first(gpttable::kHeaderBytes);
  if (!HasSignature(header)) return GptCopyFault::kNoHeader;
  if (!IsValidGptHeader(header)) return GptCopyFault::kBadHeader;
  if (le64(header, gpt::kMyLba) != lba) return GptCopyFault::kMisplaced;
  std::uint64_t arrayBytes = 0;
  if (!ArrayShape(header, arrayBytes)) return GptCopyFault::kBadShape;
  const std::uint64_t arraySectors = SectorsFor(arrayBytes, bytesPerSector);

  const std::uint64_t backupLba = primary ? le64(header, gpt::kAlternateLba) : lba;
  if (!primary && le64(header, gpt::kAlternateLba) != gpttable::kPrimaryHeaderLba) return GptCopyFault::kInconsistent;
  if (!PlacesFit(header, primary, totalSectors, arraySectors)) return GptCopyFault::kInconsistent;
  const std::uint64_t firstUsable = le64(header, gpt::kFirstUsableLba);
  const std::uint64_t lastUsable = le64(header, gpt::kLastUsableLba);
  const std::uint64_t arrayLba = le64(header, gpt::kEntryArrayLba);

  Bytes array;
  if (!ReadRun(disk, arrayLba, arraySectors, bytesPerSector, array)) return GptCopyFault::kArrayUnreadable;
  if (!GptEntryArrayCrcMatches(header, array)) return GptCopyFault::kArrayCrc;
  Bytes out;
  if (!Allocate(out, gpttable::kEntryArray + arrayBytes)) return GptCopyFault::kArrayUnreadable;
  std::copy(header.begin(), header.end(), out.begin() + gpttable::kPrimaryHeader);
  std::copy(array.begin(), array.begin() + static_cast<std::size_t>(arrayBytes), out.begin() + gpttable::kEntryArray);
  // A partition outside the usable range would overlap a header or an array once copied.
  if (!ExtentsInside(out, firstUsable, lastUsable)) return GptCopyFault::kOutsideRange;
  copy.table = std::move(out);
  copy.backupLba = backupLba;
  return GptCopyFault::kNone;
}

// Both copies describe one table: headers that agree and arrays byte for byte the same.
bool SameTable(const clGptCopy& primary, const clGptCopy& backup) {
  const auto p = std::span<const std::uint8_t>(primary.table);
  const auto b = std::span<const std::uint8_t>(backup.table);
  return GptHeadersAgree(HeaderOf(p, 0), HeaderOf(b, 0)) && p.size() == b.size() &&
         std::equal(p.begin() + gpttable::kEntryArray, p.end(), b.begin() + gpttable::kEntryArray);
}
}  // namespace

bool ReadGptTable(clSectorDisk& disk, std::uint32_t bytesPerSector, std::uint64_t totalSectors, Bytes& table,
                  clGptReadReport* report) {
  clGptReadReport local;
  clGptReadReport& r = report != nullptr ? *report : local;
  r = {};
  if (!SectorSizeUsable(bytesPerSector) || totalSectors < 3) {
    r.primary = r.backup = GptCopyFault::kPastEnd;
    return false;
  }
  Bytes sector;
  clGptCopy primary, backup;
  r.primary = ReadCopy(disk, bytesPerSector, totalSectors, gpttable::kPrimaryHeaderLba, true, primary, sector);
  // A primary damaged past its CRC may still name its backup; anything else points at
  // the disk's last sector, where a backup belongs.
  const auto primaryHeader = std::span<const std::uint8_t>(sector).first(std::min(sector.size(), gpttable::kHeaderBytes));
  const std::uint64_t lastLba = totalSectors - 1;
  r.backupLba = primaryHeader.size() >= gpt::kMinHeaderSize && HasSignature(primaryHeader)
                    ? le64(primaryHeader, gpt::kAlternateLba)
                    : lastLba;
  r.backup = ReadCopy(disk, bytesPerSector, totalSectors, r.backupLba, false, backup, sector);
  if (r.backup != GptCopyFault::kNone && r.backupLba != lastLba) {
    clGptCopy atEnd;
    if (ReadCopy(disk, bytesPerSector, totalSectors, lastLba, false, atEnd, sector) == GptCopyFault::kNone) {
      backup = std::move(atEnd);
      r.backup = GptCopyFault::kNone;
      r.backupLba = lastLba;
    }
  }

  const bool primaryUsable = r.primary == GptCopyFault::kNone, backupUsable = r.backup == GptCopyFault::kNone;
  if (primaryUsable && backupUsable && SameTable(primary, backup)) {
    const auto header = std::span<const std::uint8_t>(backup.table).first(gpttable::kHeaderBytes);
    std::copy(header.begin(), header.end(), primary.table.begin() + gpttable::kBackupHeader);
    table = std::move(primary.table);
    return true;
  }
  if (!primaryUsable && !backupUsable) return false;
  r.copiesDiffer = primaryUsable && backupUsable;
  // One copy alone: both headers are made from it, for the disk that copy describes.
  clGptCopy& used = primaryUsable ? primary : backup;
  if (!RebuildGptTable(used.table, bytesPerSector, used.backupLba + 1, std::nullopt)) return false;
  table = std::move(used.table);
  return true;
}

std::uint64_t GptTableArrayBytes(std::span<const std::uint8_t> table) {
  if (table.size() < gpttable::kEntryArray) return 0;
  std::uint64_t bytes = 0;
  if (!ArrayShape(HeaderOf(table, gpttable::kPrimaryHeader), bytes)) return 0;
  return bytes <= table.size() - gpttable::kEntryArray ? bytes : 0;
}

std::uint64_t GptTableArraySectors(std::span<const std::uint8_t> table, std::uint32_t bytesPerSector) {
  if (bytesPerSector == 0) return 0;
  return SectorsFor(GptTableArrayBytes(table), bytesPerSector);
}

bool GptTableExtents(std::span<const std::uint8_t> table, std::vector<clGptExtent>& out) {
  out.clear();
  if (table.size() < gpttable::kEntryArray) return true;
  const auto header = HeaderOf(table, gpttable::kPrimaryHeader);
  const std::uint32_t entrySize = le32(header, gpt::kEntrySize);
  if (entrySize < gptentry::kMinEntrySize) return true;
  const auto array = table.subspan(gpttable::kEntryArray);
  const std::uint64_t held = array.size() / entrySize;
  const std::uint64_t count = std::min<std::uint64_t>(le32(header, gpt::kEntryCount), held);
  try {
    for (std::uint64_t i = 0; i < count; ++i) {
      const auto entry = array.subspan(static_cast<std::size_t>(i * entrySize), entrySize);
      const std::uint64_t first = le64(entry, gptentry::kFirstLba);
      if (first != 0) out.push_back({first, le64(entry, gptentry::kLastLba)});
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  return true;
}

bool RebuildGptTable(Bytes& table, std::uint32_t bytesPerSector, std::uint64_t totalSectors,
                     const std::optional<DiskGuid>& diskGuid) {
  if (!SectorSizeUsable(bytesPerSector) || table.size() < gpttable::kEntryArray) return false;
  const auto primaryIn = HeaderOf(table, gpttable::kPrimaryHeader);
  const std::uint32_t headerSize = le32(primaryIn, gpt::kHeaderSize);
  if (headerSize < gpt::kMinHeaderSize || headerSize > gpt::kMaxHeaderSize) return false;
  std::uint64_t arrayBytes = 0;
  if (!ArrayShape(primaryIn, arrayBytes) || arrayBytes > table.size() - gpttable::kEntryArray) return false;
  const std::uint64_t arraySectors = SectorsFor(arrayBytes, bytesPerSector);
  // Room for sector 0, both headers and both arrays, with the usable range possibly empty.
  if (totalSectors < 2 * arraySectors + 3) return false;
  const std::uint64_t firstUsable = gpttable::kEntryArrayLba + arraySectors;
  const std::uint64_t lastUsable = totalSectors - arraySectors - 2;
  if (!ExtentsInside(table, firstUsable, lastUsable)) return false;

  Bytes out;
  try {
    out = table;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto all = std::span<std::uint8_t>(out);
  const auto primary = all.subspan(gpttable::kPrimaryHeader, gpttable::kHeaderBytes);
  put64(primary, gpt::kMyLba, gpttable::kPrimaryHeaderLba);
  put64(primary, gpt::kAlternateLba, totalSectors - 1);
  put64(primary, gpt::kFirstUsableLba, firstUsable);
  put64(primary, gpt::kLastUsableLba, lastUsable);
  put64(primary, gpt::kEntryArrayLba, gpttable::kEntryArrayLba);
  if (diskGuid) std::copy(diskGuid->begin(), diskGuid->end(), primary.begin() + gpt::kDiskGuid);
  put32(primary, gpt::kEntryArrayCrc, Crc32(out.data() + gpttable::kEntryArray, static_cast<std::size_t>(arrayBytes)));

  // The backup is the primary seen from the disk's end, so the two cannot disagree.
  const auto backup = all.subspan(gpttable::kBackupHeader, gpttable::kHeaderBytes);
  std::copy(primary.begin(), primary.end(), backup.begin());
  put64(backup, gpt::kMyLba, totalSectors - 1);
  put64(backup, gpt::kAlternateLba, gpttable::kPrimaryHeaderLba);
  put64(backup, gpt::kEntryArrayLba, lastUsable + 1);
  PutHeaderCrc(primary);
  PutHeaderCrc(backup);
  table = std::move(out);
  return true;
}

bool WriteGptTable(clSectorDisk& disk, std::span<const std::uint8_t> table, std::uint32_t bytesPerSector) {
  if (!SectorSizeUsable(bytesPerSector) || table.size() < gpttable::kEntryArray) return false;
  const auto primary = HeaderOf(table, gpttable::kPrimaryHeader);
  const auto backup = HeaderOf(table, gpttable::kBackupHeader);
  if (!IsValidGptHeader(primary) || !IsValidGptHeader(backup) || !GptHeadersAgree(primary, backup)) return false;
  std::uint64_t arrayBytes = 0;
  if (!ArrayShape(primary, arrayBytes) || arrayBytes > table.size() - gpttable::kEntryArray) return false;
  const std::uint64_t arraySectors = SectorsFor(arrayBytes, bytesPerSector);
  // Only the places a rebuilt table names: nothing may land on sector 0 or overlap.
  const std::uint64_t backupLba = le64(backup, gpt::kMyLba);
  const std::uint64_t backupArrayLba = le64(backup, gpt::kEntryArrayLba);
  if (le64(primary, gpt::kMyLba) != gpttable::kPrimaryHeaderLba ||
      le64(primary, gpt::kEntryArrayLba) != gpttable::kEntryArrayLba ||
      backupArrayLba < gpttable::kEntryArrayLba + arraySectors || backupLba < backupArrayLba ||
      backupLba - backupArrayLba != arraySectors)
    return false;

  Bytes array, primarySector, backupSector;
  if (!Allocate(array, arraySectors * bytesPerSector)) return false;
  const auto entries = table.subspan(gpttable::kEntryArray, static_cast<std::size_t>(arrayBytes));
  std::copy(entries.begin(), entries.end(), array.begin());
  if (!HeaderSector(primary, bytesPerSector, primarySector) || !HeaderSector(backup, bytesPerSector, backupSector))
    return false;
  const auto count = static_cast<std::uint32_t>(arraySectors);
  return disk.Write(gpttable::kEntryArrayLba, array.data(), count) &&
         disk.Write(backupArrayLba, array.data(), count) && disk.Write(backupLba, backupSector.data(), 1) &&
         disk.Write(gpttable::kPrimaryHeaderLba, primarySector.data(), 1);
}

bool ReadGptDiskGuid(clSectorDisk& disk, DiskGuid& guid) {
  const std::uint32_t bytesPerSector = disk.GetSectorSize();
  if (!SectorSizeUsable(bytesPerSector)) return false;
  Bytes sector0, sector1;
  if (!ReadRun(disk, 0, 1, bytesPerSector, sector0) || !IsProtectiveMbr(sector0, disk.GetSectorCount())) return false;
  if (!ReadRun(disk, gpttable::kPrimaryHeaderLba, 1, bytesPerSector, sector1)) return false;
  const auto header = std::span<const std::uint8_t>(sector1).first(gpttable::kHeaderBytes);
  if (!IsValidGptHeader(header)) return false;
  std::copy(header.begin() + gpt::kDiskGuid, header.begin() + gpt::kDiskGuid + gpt::kDiskGuidBytes, guid.begin());
  return true;
}
