#include "disk/partition_table.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

#include "base/byte_order.h"
#include "base/crc32.h"
#include "disk/gpt_layout.h"
#include "disk/mbr_layout.h"

namespace {
bool HasRecord(std::span<const std::uint8_t> sector) { return sector.size() >= mbr::kRecordBytes; }

std::span<const std::uint8_t> TableOf(std::span<const std::uint8_t> sector) {
  return sector.subspan(mbr::kFirstEntry, mbr::kTableBytes);
}
}  // namespace

clMbrEntry MbrEntryAt(std::span<const std::uint8_t> entries, std::size_t index) {
  clMbrEntry e;
  if (index >= entries.size() / mbr::kEntryBytes) return e;
  const auto b = entries.subspan(index * mbr::kEntryBytes, mbr::kEntryBytes);
  e.bootIndicator = b[mbr::kBootIndicator];
  e.type = b[mbr::kType];
  e.startLba = le32(b, mbr::kStartLba);
  e.sectorCount = le32(b, mbr::kSectorCount);
  return e;
}

bool PutMbrEntry(std::span<std::uint8_t> entries, std::size_t index, const clMbrEntry& entry) {
  if (index >= entries.size() / mbr::kEntryBytes) return false;
  const auto b = entries.subspan(index * mbr::kEntryBytes, mbr::kEntryBytes);
  b[mbr::kBootIndicator] = entry.bootIndicator;
  b[mbr::kType] = entry.type;
  put32(b, mbr::kStartLba, entry.startLba);
  put32(b, mbr::kSectorCount, entry.sectorCount);
  return true;
}

bool IsValidMbrEntry(std::span<const std::uint8_t> entry) {
  if (entry.size() < mbr::kEntryBytes) return false;
  const clMbrEntry e = MbrEntryAt(entry, 0);
  if (e.bootIndicator == 0) {
    if (e.type == 0) return e.startLba == 0 && e.sectorCount == 0;
    return e.startLba != 0 && e.sectorCount != 0;
  }
  if (e.bootIndicator == mbr::kActive) return e.type != 0 && e.startLba != 0 && e.sectorCount != 0;
  return false;
}

bool IsValidMbr(std::span<const std::uint8_t> sector) {
  if (!HasRecord(sector)) return false;
  if (sector[mbr::kSignature0] != 0x55 || sector[mbr::kSignature1] != 0xAA) return false;
  const auto table = TableOf(sector);
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    if (!IsValidMbrEntry(table.subspan(i * mbr::kEntryBytes, mbr::kEntryBytes))) return false;
  }
  return true;
}

bool IsProtectiveMbr(std::span<const std::uint8_t> sector, std::uint64_t diskSectors) {
  if (!HasRecord(sector)) return false;
  const auto table = TableOf(sector);
  const clMbrEntry first = MbrEntryAt(table, 0);
  constexpr std::uint64_t kWholeDisk = 0xFFFFFFFFu;
  const bool coversDisk = first.sectorCount == kWholeDisk ||
                          (diskSectors >= 2 && first.sectorCount == std::min(diskSectors - 1, kWholeDisk));
  if (first.type != mbr::kTypeProtective || first.startLba != 1 || !coversDisk) return false;
  for (std::size_t i = 1; i < mbr::kEntryCount; ++i) {
    if (MbrEntryAt(table, i).type != 0) return false;
  }
  return true;
}

bool IsExtendedType(std::uint8_t type) { return type == mbr::kTypeExtendedChs || type == mbr::kTypeExtendedLba; }

bool RebaseMbrEntries(std::span<std::uint8_t> fourEntries, std::uint64_t sectorLba, std::uint64_t extendedBase) {
  if (fourEntries.size() < mbr::kTableBytes) return false;
  // Compute all four first so a start that overflows leaves nothing half-rebased: a
  // wrapped start would put a partition at the wrong sectors of the destination.
  std::array<std::uint32_t, mbr::kEntryCount> starts{};
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const clMbrEntry e = MbrEntryAt(fourEntries, i);
    starts[i] = e.startLba;
    if (e.sectorCount == 0) continue;
    const std::uint64_t base = IsExtendedType(e.type) ? extendedBase : sectorLba;
    const std::uint64_t start = base + e.startLba;
    if (base > std::numeric_limits<std::uint32_t>::max() || start > std::numeric_limits<std::uint32_t>::max())
      return false;
    starts[i] = static_cast<std::uint32_t>(start);
  }
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) put32(fourEntries, i * mbr::kEntryBytes + mbr::kStartLba, starts[i]);
  return true;
}

int FindExtendedLink(std::span<const std::uint8_t> fourEntries) {
  if (fourEntries.size() < mbr::kTableBytes) return -1;
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const clMbrEntry e = MbrEntryAt(fourEntries, i);
    // An unused extended entry was not rebased, so its start means nothing.
    if (IsExtendedType(e.type) && e.sectorCount != 0) return static_cast<int>(i);
  }
  return -1;
}

bool CollectMbrEntries(std::vector<std::uint8_t>& table, std::span<const std::uint8_t> sector,
                       std::uint64_t sectorLba, std::uint64_t extendedBase) {
  if (!HasRecord(sector)) return false;
  std::array<std::uint8_t, mbr::kTableBytes> four{};
  const auto source = TableOf(sector);
  std::copy(source.begin(), source.end(), four.begin());
  if (!RebaseMbrEntries(four, sectorLba, extendedBase)) return false;
  try {
    table.insert(table.end(), four.begin(), four.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool IsValidGptHeader(std::span<const std::uint8_t> header) {
  if (header.size() < gpt::kMinHeaderSize) return false;
  if (!std::equal(header.begin(), header.begin() + gpt::kSignatureBytes, gpt::kSignatureText)) return false;
  if (le32(header, gpt::kReserved) != 0) return false;
  const std::uint32_t size = le32(header, gpt::kHeaderSize);
  if (size < gpt::kMinHeaderSize || size > gpt::kMaxHeaderSize || size > header.size()) return false;
  static constexpr std::uint8_t kZeroCrc[4] = {0, 0, 0, 0};
  std::uint32_t crc = Crc32(header.data(), gpt::kHeaderCrc);
  crc = Crc32Update(crc, kZeroCrc, sizeof kZeroCrc);
  crc = Crc32Update(crc, header.data() + gpt::kHeaderCrc + 4, size - (gpt::kHeaderCrc + 4));
  return crc == le32(header, gpt::kHeaderCrc);
}

bool GptHeadersAgree(std::span<const std::uint8_t> primary, std::span<const std::uint8_t> backup) {
  if (primary.size() < gpt::kMinHeaderSize || backup.size() < gpt::kMinHeaderSize) return false;
  const auto same = [&](std::size_t at, std::size_t bytes) {
    return std::equal(primary.begin() + at, primary.begin() + at + bytes, backup.begin() + at);
  };
  if (!same(gpt::kSignature, gpt::kSignatureBytes) || !same(gpt::kRevision, 4) || !same(gpt::kHeaderSize, 4))
    return false;
  if (le64(primary, gpt::kMyLba) != le64(backup, gpt::kAlternateLba) ||
      le64(primary, gpt::kAlternateLba) != le64(backup, gpt::kMyLba))
    return false;
  if (!same(gpt::kFirstUsableLba, 8) || !same(gpt::kLastUsableLba, 8) || !same(gpt::kDiskGuid, gpt::kDiskGuidBytes))
    return false;
  // The backup array lies past the usable range, not always right after it: tools may
  // end the usable range early.
  if (le64(backup, gpt::kEntryArrayLba) <= le64(primary, gpt::kLastUsableLba)) return false;
  return same(gpt::kEntryCount, 4) && same(gpt::kEntrySize, 4);
}

std::uint64_t GptEntryArrayBytes(std::span<const std::uint8_t> header) {
  if (header.size() < gpt::kMinHeaderSize) return 0;
  return static_cast<std::uint64_t>(le32(header, gpt::kEntryCount)) * le32(header, gpt::kEntrySize);
}

std::uint64_t GptEntryArraySectors(std::span<const std::uint8_t> header, std::uint32_t sectorSize) {
  if (sectorSize == 0) return 0;
  const std::uint64_t bytes = GptEntryArrayBytes(header);
  return bytes / sectorSize + (bytes % sectorSize != 0 ? 1 : 0);
}

bool GptEntryArrayCrcMatches(std::span<const std::uint8_t> header, std::span<const std::uint8_t> array) {
  if (header.size() < gpt::kMinHeaderSize) return false;
  const std::uint64_t bytes = GptEntryArrayBytes(header);
  if (bytes > array.size()) return false;
  return Crc32(array.data(), static_cast<std::size_t>(bytes)) == le32(header, gpt::kEntryArrayCrc);
}
