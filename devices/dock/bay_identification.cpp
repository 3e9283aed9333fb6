/*
 * Finds out which of two disks sits on which port by marking one sector on each, letting the chip
 * copy port 0 to port 1 and seeing which mark ends up on both. RunCopyTest first has
 * SectorOutsidePartitions confirm that the sector is unused on both disks, and saves its contents.
 * Once the first mark has been attempted, the paths out go through Restore, and the result reports
 * the outcome and the restoration separately.
 */
#include "devices/dock/bay_identification.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "disk/gpt_entry_layout.h"
#include "disk/gpt_layout.h"
#include "devices/dock/kestovar_chip.h"
#include "disk/partition_table.h"
#include "engine/plan/disk_layout.h"

namespace {
// The two marks must differ, since the one that survives on both disks names the source of the
// copy.
constexpr std::uint8_t kMarkFirst = 0x55;
constexpr std::uint8_t kMarkSecond = 0xAA;
constexpr int kRestoreAttempts = 3;

bool InsideMbrEntries(const DiskLayout& layout, std::uint64_t lba) {
  const std::span<const std::uint8_t> table(layout.table);
  for (std::size_t i = 0; (i + 1) * kMbrEntryBytes <= table.size(); ++i) {
    const clMbrEntry e = MbrEntryAt(table, i);
    if (e.type == 0 || e.sectorCount == 0) continue;
    // The end is exclusive and summed in 64 bits, so it cannot wrap. An entry starting at 63 with
    // 100 sectors covers 63 to 162 and leaves 62 free.
    if (lba >= e.startLba && lba < std::uint64_t{e.startLba} + e.sectorCount) return true;
  }
  return false;
}

bool InsideGpt(const DiskLayout& layout, std::uint64_t lba) {
  const std::span<const std::uint8_t> table(layout.table);
  // Doubt counts as in use: a table too short to reach the entry array, or an entry size below the
  // minimum further down, answers true.
  if (table.size() < gpttable::kEntryArray) return true;
  const auto header = table.subspan(gpttable::kPrimaryHeader, gpttable::kHeaderBytes);
  const std::uint64_t arrayLba = le64(header, gpt::kEntryArrayLba);
  const std::uint64_t arraySectors = GptEntryArraySectors(header, layout.bytesPerSector);
  // Comparing the difference avoids arrayLba + arraySectors, which could overflow with a damaged
  // header. The usual 128 entries of 128 bytes fill 32 sectors of 512 bytes, LBA 2 to 33.
  if (lba >= arrayLba && lba - arrayLba < arraySectors) return true;
  // Partitions lie within the usable range, so a sector outside it needs no walk through the
  // entries.
  if (lba < le64(header, gpt::kFirstUsableLba) || lba > le64(header, gpt::kLastUsableLba)) return false;
  const std::uint32_t entrySize = le32(header, gpt::kEntrySize);
  if (entrySize < gptentry::kMinEntrySize) return true;
  const std::uint64_t count = le32(header, gpt::kEntryCount);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = gpttable::kEntryArray + i * entrySize;
    if (at + entrySize > table.size()) break;
    const auto entry = table.subspan(static_cast<std::size_t>(at), entrySize);
    const auto type = entry.subspan(gptentry::kTypeGuid, gptentry::kTypeGuidBytes);
    if (std::all_of(type.begin(), type.end(), [](std::uint8_t b) { return b == 0; })) continue;  // unused
    // GPT stores the last sector itself, so this end is inclusive, unlike the start and count of
    // an MBR entry.
    if (lba >= le64(entry, gptentry::kFirstLba) && lba <= le64(entry, gptentry::kLastLba)) return true;
  }
  return false;
}

// Writes the saved contents back and reads them again until they match.
bool Restore(clSectorDisk& disk, const std::uint8_t* saved, std::uint8_t* scratch, std::uint32_t size) {
  // A write counts only once the sector reads back equal. The read overwrites scratch, so scratch
  // must not overlap saved.
  for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
    if (disk.Write(kCopyTestLba, saved, 1) && disk.Read(kCopyTestLba, scratch, 1) &&
        std::equal(saved, saved + size, scratch))
      return true;
  }
  return false;
}

bool AllOf(std::span<const std::uint8_t> bytes, std::uint8_t value) {
  return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}
}  // namespace

bool SectorOutsidePartitions(clSectorDisk& disk, std::uint64_t lba) {
  const std::uint32_t size = disk.GetSectorSize();
  if (size < kMinLayoutSectorSize || size > kMaxLayoutSectorSize) return false;
  // The sector has to exist: a disk of 62 sectors ends at LBA 61 and is refused for LBA 62.
  if (disk.GetSectorCount() <= lba) return false;
  // A disk whose table cannot be read may still hold partitions.
  std::vector<std::uint8_t> sector0(size);
  if (!disk.Read(0, sector0.data(), 1)) return false;
  const DiskLayout layout = ReadDiskLayout(disk);
  if (layout.partitionStyle == kStyleGpt) return !InsideGpt(layout, lba);
  // Neither a table nor a volume we know: only a disk blank up to the sector may lend
  // it; anything else may be a file system from sector 0 on (ext4 leaves sector 0 zero).
  if (layout.table.empty()) {
    // Holds sectors 0 to lba - 1, which is 0 to 61 for the copy test. For lba 0 there would be
    // nothing to judge by, so it is refused.
    std::vector<std::uint8_t> start(static_cast<std::size_t>(lba) * size);
    return lba != 0 && disk.Read(0, start.data(), static_cast<std::uint32_t>(lba)) && AllOf(start, 0);
  }
  return !InsideMbrEntries(layout, lba);
}

CopyTestResult RunCopyTest(clSectorDisk& first, clSectorDisk& second, clScsi& chip) {
  CopyTestResult result;
  const std::uint32_t s = first.GetSectorSize();
  // One size serves the buffers of both disks and the chip's one-sector copy, so the sizes must
  // agree.
  if (s == 0 || s != second.GetSectorSize()) return result;
  // The test overwrites a sector of both disks, the source included: only a sector no
  // partition uses may be borrowed.
  if (!SectorOutsidePartitions(first, kCopyTestLba) || !SectorOutsidePartitions(second, kCopyTestLba)) return result;
  // Parts 0 and 1 keep the old contents until the end; parts 2 and 3 hold the marks first and
  // later serve as read-back and scratch space.
  std::vector<std::uint8_t> buffer(std::size_t{4} * s);
  std::uint8_t* part[4] = {buffer.data(), buffer.data() + s, buffer.data() + 2 * s, buffer.data() + 3 * s};
  if (!first.Read(kCopyTestLba, part[0], 1) || !second.Read(kCopyTestLba, part[1], 1)) return result;
  std::fill(part[2], part[2] + s, kMarkFirst);
  std::fill(part[3], part[3] + s, kMarkSecond);
  // A write that reports failure may still have changed the sector: restore regardless.
  if (!first.Write(kCopyTestLba, part[2], 1)) {
    result.restored = Restore(first, part[0], part[2], s);
    return result;
  }
  if (!second.Write(kCopyTestLba, part[3], 1)) {
    result.restored = Restore(first, part[0], part[2], s) && Restore(second, part[1], part[3], s);
    return result;
  }
  const bool copied = DirectCopy(chip, 0, kCopyTestLba, 1, kCopyTestLba, 1);
  const bool readBack = first.Read(kCopyTestLba, part[2], 1) && second.Read(kCopyTestLba, part[3], 1);
  // Restore uses parts 2 and 3 as scratch, so what was read back has to be set aside before the
  // disks are put right.
  std::vector<std::uint8_t> seen(buffer.begin() + 2 * s, buffer.end());
  // Both restores run before their results are combined, so a failure on the first disk does not
  // keep the second from being restored.
  const bool firstRestored = Restore(first, part[0], part[2], s);
  const bool secondRestored = Restore(second, part[1], part[3], s);
  result.restored = firstRestored && secondRestored;
  result.outcome = CopyTestOutcome::kFailed;
  if (!copied || !readBack) return result;
  const std::span<const std::uint8_t> a(seen.data(), s), b(seen.data() + s, s);
  // If the first disk is on port 0, its 0x55 replaces the 0xAA of the second and both read 0x55;
  // if it is on port 1, both read 0xAA. Any other picture, such as each disk still holding its own
  // mark, stays kFailed.
  if (AllOf(a, kMarkFirst) && AllOf(b, kMarkFirst)) result.outcome = CopyTestOutcome::kFirstOnPort0;
  if (AllOf(a, kMarkSecond) && AllOf(b, kMarkSecond)) result.outcome = CopyTestOutcome::kFirstOnPort1;
  return result;
}
