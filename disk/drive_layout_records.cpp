#include "disk/drive_layout_records.h"

#include <algorithm>
#include <array>
#include <new>
#include <set>

#include "base/byte_order.h"
#include "disk/mbr_layout.h"
#include "disk/partition_table.h"

namespace {
using Group = std::array<std::uint8_t, mbr::kTableBytes>;

// The CHS address the OS derives from an LBA with 255 heads and 63 sectors per track;
// beyond cylinder 1023 the customary 1023/254/63 marker.
void PutChs(std::span<std::uint8_t> at, std::uint64_t lba) {
  constexpr std::uint64_t kHeads = 255, kSectors = 63;
  std::uint64_t c = lba / (kHeads * kSectors);
  std::uint64_t h = (lba / kSectors) % kHeads;
  std::uint64_t s = lba % kSectors + 1;
  if (c > 1023) {
    c = 1023;
    h = 254;
    s = 63;
  }
  at[0] = static_cast<std::uint8_t>(h);
  at[1] = static_cast<std::uint8_t>(s | ((c >> 2) & 0xC0));
  at[2] = static_cast<std::uint8_t>(c);
}

// One entry as the OS writes it: unused entries all zero, the boot flag only on
// non-extended entries, CHS recomputed; start is what the record stores.
void PutEntry(std::span<std::uint8_t> table, std::size_t index, const clMbrEntry& e, std::uint32_t start,
              std::uint64_t absoluteStart) {
  auto b = table.subspan(index * mbr::kEntryBytes, mbr::kEntryBytes);
  std::fill(b.begin(), b.end(), 0);
  if (e.sectorCount == 0) return;
  clMbrEntry out;
  out.bootIndicator = (!IsExtendedType(e.type) && e.bootIndicator == mbr::kActive) ? mbr::kActive : 0;
  out.type = e.type;
  out.startLba = start;
  out.sectorCount = e.sectorCount;
  PutMbrEntry(table, index, out);
  PutChs(b.subspan(mbr::kStartChs, 3), absoluteStart);
  PutChs(b.subspan(mbr::kEndChs, 3), absoluteStart + e.sectorCount - 1);
}

void PutRecordSignature(std::span<std::uint8_t> sector) {
  sector[mbr::kSignature0] = 0x55;
  sector[mbr::kSignature1] = 0xAA;
}

bool Build(std::uint32_t signature, std::span<const std::uint8_t> entries, std::uint32_t sectorSize,
           std::uint64_t sectorCount, std::span<const std::uint8_t> sector0, std::vector<clRecordImage>& records) {
  if (entries.empty() || sectorSize < mbr::kRecordBytes || sector0.size() < sectorSize || sectorCount == 0)
    return false;
  const std::size_t groupCount = (entries.size() + mbr::kTableBytes - 1) / mbr::kTableBytes;
  // Every record takes a sector of its own, so more groups than sectors cannot fit.
  if (groupCount > sectorCount) return false;
  std::vector<Group> groups(groupCount, Group{});
  for (std::size_t g = 0; g < groupCount; ++g) {
    const auto part = entries.subspan(g * mbr::kTableBytes, std::min(mbr::kTableBytes, entries.size() - g * mbr::kTableBytes));
    std::copy(part.begin(), part.end(), groups[g].begin());
  }

  // Where each group's record lies; group 0 is the MBR.
  std::vector<std::uint64_t> recordLba(groupCount, 0);
  std::uint64_t extendedBase = 0, extendedEnd = 0;
  const int containerIndex = FindExtendedLink(groups[0]);
  if (containerIndex >= 0) {
    const clMbrEntry c = MbrEntryAt(groups[0], static_cast<std::size_t>(containerIndex));
    extendedBase = c.startLba;
    extendedEnd = std::min<std::uint64_t>(extendedBase + c.sectorCount, sectorCount);
    if (extendedBase == 0 || extendedBase >= sectorCount) return false;
  }
  std::set<std::uint64_t> used{0};
  for (std::size_t g = 1; g < groupCount; ++g) {
    const int link = FindExtendedLink(groups[g - 1]);
    if (link < 0) return false;
    const std::uint64_t lba = MbrEntryAt(groups[g - 1], static_cast<std::size_t>(link)).startLba;
    if (lba < extendedBase || lba >= extendedEnd || !used.insert(lba).second) return false;
    recordLba[g] = lba;
  }

  std::vector<clRecordImage> out;
  out.reserve(groupCount + 1);
  for (std::size_t g = 1; g < groupCount; ++g) {
    clRecordImage record{recordLba[g], std::vector<std::uint8_t>(sectorSize, 0)};
    auto table = std::span<std::uint8_t>(record.bytes).subspan(mbr::kFirstEntry, mbr::kTableBytes);
    const int link = FindExtendedLink(groups[g]);
    for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
      const clMbrEntry e = MbrEntryAt(groups[g], i);
      if (e.sectorCount == 0) continue;
      if (IsExtendedType(e.type)) {
        // Only the link is followed; a link with no record after it would point the
        // chain at whatever that sector holds, so it is written unused.
        if (static_cast<int>(i) != link || g + 1 == groupCount) continue;
        PutEntry(table, i, e, static_cast<std::uint32_t>(e.startLba - extendedBase), e.startLba);
      } else {
        if (e.startLba <= recordLba[g]) return false;
        PutEntry(table, i, e, static_cast<std::uint32_t>(e.startLba - recordLba[g]), e.startLba);
      }
    }
    PutRecordSignature(record.bytes);
    out.push_back(std::move(record));
  }
  // An extended partition without logical ones still starts with an (empty) record, so
  // whatever the container held before is not read as one.
  if (containerIndex >= 0 && groupCount == 1) {
    clRecordImage record{extendedBase, std::vector<std::uint8_t>(sectorSize, 0)};
    PutRecordSignature(record.bytes);
    out.push_back(std::move(record));
  }

  clRecordImage master{0, std::vector<std::uint8_t>(sector0.begin(), sector0.begin() + sectorSize)};
  auto mbrBytes = std::span<std::uint8_t>(master.bytes);
  std::fill(mbrBytes.begin() + mbr::kDiskSignature, mbrBytes.begin() + mbr::kRecordBytes, 0);
  put32(mbrBytes, mbr::kDiskSignature, signature);
  auto table = mbrBytes.subspan(mbr::kFirstEntry, mbr::kTableBytes);
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const clMbrEntry e = MbrEntryAt(groups[0], i);
    PutEntry(table, i, e, e.startLba, e.startLba);
  }
  PutRecordSignature(master.bytes);
  out.push_back(std::move(master));
  records = std::move(out);
  return true;
}
}  // namespace

bool BuildDriveLayoutRecords(std::uint32_t signature, std::span<const std::uint8_t> entries, std::uint32_t sectorSize,
                             std::uint64_t sectorCount, std::span<const std::uint8_t> sector0,
                             std::vector<clRecordImage>& records) {
  records.clear();
  try {
    return Build(signature, entries, sectorSize, sectorCount, sector0, records);
  } catch (const std::bad_alloc&) {
    records.clear();
    return false;
  }
}
