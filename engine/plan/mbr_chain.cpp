/*
 * Follows the MBR's extended partition from record to record and gathers the entries into one
 * table with absolute starts. The walk takes a record, checks and rebases it, appends it, then
 * looks for the link to the next; a record must be in the table before its link can be cleared
 * there. A note lets the entries gathered so far stand, while a fault says they do not describe
 * the disk. A separate check explains why a sector 0 with the boot signature is no MBR.
 */
#include "engine/plan/mbr_chain.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <limits>

#include "disk/mbr_layout.h"
#include "disk/partition_table.h"
#include "engine/plan/disk_layout.h"
#include "engine/plan/layout_note.h"

namespace {
using Four = std::array<std::uint8_t, mbr::kTableBytes>;

// The size test comes first, so a short or empty span answers false instead of being indexed.
// Callers rely on this before they cut the entry table out of the sector.
bool HasBootSignature(std::span<const std::uint8_t> sector) {
  return sector.size() >= mbr::kRecordBytes && sector[mbr::kSignature0] == 0x55 && sector[mbr::kSignature1] == 0xAA;
}

std::string RecordName(std::uint64_t lba) {
  return lba == 0 ? std::string("the MBR") : LayoutNote("the extended boot record at LBA %" PRIu64, lba);
}

void ClearEntry(std::span<std::uint8_t> entries, std::size_t index) {
  std::fill_n(entries.begin() + static_cast<std::ptrdiff_t>(index * mbr::kEntryBytes), mbr::kEntryBytes, 0);
}


// An entry with a type (or the active flag) but no sectors describes nothing: partitioning
// tools leave them behind, and they must not make a whole table invalid.
bool IsTypedEmpty(const clMbrEntry& e) {
  return e.sectorCount == 0 && e.type != 0 && (e.bootIndicator == 0 || e.bootIndicator == mbr::kActive);
}

void ClearTypedEmptyEntries(Four& four, std::uint64_t lba, std::vector<std::string>& notes) {
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const clMbrEntry e = MbrEntryAt(four, i);
    if (!IsTypedEmpty(e)) continue;
    notes.push_back(LayoutNote("%s: entry %u has type 0x%02X but no sectors; it is read as empty",
                               RecordName(lba).c_str(), static_cast<unsigned>(i + 1), e.type));
    ClearEntry(four, i);
  }
}

// Every used entry of a record ends at or below LBA 2^32 - 1: what a 32-bit table can
// describe, and what the set-layout request can give back.
bool EndsFit32(std::span<const std::uint8_t> four) {
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const clMbrEntry e = MbrEntryAt(four, i);
    if (e.sectorCount == 0) continue;
    // The sum is taken in 64 bits so that it cannot wrap: start 4294967295 with 1 sector still
    // fits, with 2 it ends at 4294967296 and fails.
    if (std::uint64_t{e.startLba} + e.sectorCount - 1 > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  return true;
}

// Index of the first entry that is neither valid nor merely typed and empty, or -1.
int FirstInvalidEntry(std::span<const std::uint8_t> four) {
  // Typed empty entries are passed over here too, because WhyNotAnMbr hands in a sector from which
  // they were not cleared.
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    if (!IsValidMbrEntry(four.subspan(i * mbr::kEntryBytes, mbr::kEntryBytes)) && !IsTypedEmpty(MbrEntryAt(four, i)))
      return static_cast<int>(i);
  }
  return -1;
}

std::uint32_t LogicalsIn(std::span<const std::uint8_t> four) {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const clMbrEntry e = MbrEntryAt(four, i);
    if (e.sectorCount != 0 && !IsExtendedType(e.type)) ++n;
  }
  return n;
}

// Holds the state of one walk: lba_ is the record being read, with 0 standing for the MBR, and the
// extended bounds are set from the MBR's link. Walk moves the result out, so an object serves for
// one call.
class clChainWalk {
public:
  clChainWalk(clSectorDisk& disk, std::span<const std::uint8_t> sector0, std::uint64_t totalSectors)
      : disk_(disk), sector0_(sector0), totalSectors_(totalSectors), sector_(sector0.begin(), sector0.end()) {}

  clMbrChain Walk() {
    for (std::uint32_t records = 0;; ++records) {
      Four four{};
      if (!Record(four)) break;
      const std::size_t before = chain_.table.size();
      chain_.table.insert(chain_.table.end(), four.begin(), four.end());
      if (lba_ != 0) logicals_ += LogicalsIn(four);
      // Record has already cleared the looping link in its copy, so the table needs no change;
      // this record's logical partitions are kept and counted first.
      if (loopsToFirst_) {
        Loop(extendedBase_);
        break;
      }
      const int link = FindExtendedLink(four);
      if (link < 0) break;
      const clMbrEntry next = MbrEntryAt(four, static_cast<std::size_t>(link));
      // Byte offset within the whole table, not within the record: entry index 1 of the second
      // record lies at 64 + 1 * 16 = 80.
      const std::size_t linkAt = before + static_cast<std::size_t>(link) * mbr::kEntryBytes;
      if (lba_ == 0) {
        extendedBase_ = next.startLba;
        // One past the last sector: a base of 2048 with 4096 sectors gives 6144, and a later link
        // to 6144 is refused.
        extendedEnd_ = extendedBase_ + next.sectorCount;
      } else if (next.startLba < extendedBase_ || next.startLba >= extendedEnd_) {
        chain_.notes.push_back(LayoutNote("%s links to LBA %" PRIu32
                                          ", outside the extended partition; the chain of logical partitions "
                                          "ends there",
                                          RecordName(lba_).c_str(), next.startLba));
        ClearLink(linkAt);
        break;
      }
      if (std::find(visited_.begin(), visited_.end(), next.startLba) != visited_.end()) {
        Loop(next.startLba);
        ClearLink(linkAt);
        break;
      }
      // The MBR is round 0, so records equals the number of extended boot records read so far, and
      // exactly kMaxExtendedRecords of them are let in.
      if (records == kMaxExtendedRecords) {
        chain_.notes.push_back(LayoutNote("the chain of extended boot records is followed no further than %" PRIu32
                                          " records; logical partitions after LBA %" PRIu64 " are not read",
                                          kMaxExtendedRecords, lba_));
        ClearLink(linkAt);
        break;
      }
      visited_.push_back(next.startLba);
      lba_ = next.startLba;
    }
    return std::move(chain_);
  }

private:
  // The four entries of the record at lba_, rebased; false ends the chain.
  bool Record(Four& four) {
    std::span<const std::uint8_t> record = sector0_;
    if (lba_ != 0) {
      if (totalSectors_ != 0 && lba_ >= totalSectors_) {
        chain_.fault = LayoutNote("%s lies past the disk's end (%" PRIu64 " sectors)", RecordName(lba_).c_str(),
                                  totalSectors_);
        return false;
      }
      if (!disk_.Read(lba_, sector_.data(), 1)) {
        chain_.fault = LayoutNote("%s cannot be read, so the logical partitions from there on cannot be found",
                                  RecordName(lba_).c_str());
        return false;
      }
      record = sector_;
      if (!HasBootSignature(record)) {
        chain_.notes.push_back(LayoutNote(
            "%s has no boot signature; the chain of logical partitions ends before it", RecordName(lba_).c_str()));
        return false;
      }
    } else if (!HasBootSignature(record)) {
      return false;
    }
    const auto table = record.subspan(mbr::kFirstEntry, mbr::kTableBytes);
    std::copy(table.begin(), table.end(), four.begin());
    ClearTypedEmptyEntries(four, lba_, chain_.notes);
    if (lba_ != 0) {
      // A link of 0 names the first extended boot record, which the chain has read
      // already: a loop, whichever record holds it.
      for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
        const clMbrEntry e = MbrEntryAt(four, i);
        // Tested while starts are still relative: rebasing would turn this 0 into the extended
        // partition's first LBA, and the test would miss it.
        if (!IsExtendedType(e.type) || e.sectorCount == 0 || e.startLba != 0) continue;
        ClearEntry(four, i);
        loopsToFirst_ = true;
      }
    }
    if (const int bad = FirstInvalidEntry(four); bad >= 0) {
      // An MBR that is not valid may be a volume's boot sector: the caller decides.
      if (lba_ != 0)
        chain_.notes.push_back(LayoutNote("%s: entry %d is not valid; the chain of logical partitions ends before it",
                                          RecordName(lba_).c_str(), bad + 1));
      return false;
    }
    // Starts become absolute here, in the copy, once the entries are known to be valid. For the
    // MBR a failure is a fault, as nothing has been gathered yet; further along the chain a note
    // keeps the records already in the table.
    if (!RebaseMbrEntries(four, lba_, extendedBase_) || !EndsFit32(four)) {
      const std::string what =
          LayoutNote("%s lists a partition ending past LBA 4294967295, beyond what an MBR can describe",
                     RecordName(lba_).c_str());
      if (lba_ == 0)
        chain_.fault = what;
      else
        chain_.notes.push_back(what + "; the chain of logical partitions ends before it");
      return false;
    }
    return true;
  }

  // Uses lba_ and logicals_ as they stand, so it has to be called before lba_ moves on to the
  // link's target.
  void Loop(std::uint64_t target) {
    chain_.notes.push_back(LayoutNote("the extended boot records loop: %s links back to LBA %" PRIu64
                                      "; the %" PRIu32 " logical partitions found before are kept, the link is dropped",
                                      RecordName(lba_).c_str(), target, logicals_));
  }

  void ClearLink(std::size_t at) { std::fill_n(chain_.table.begin() + static_cast<std::ptrdiff_t>(at), mbr::kEntryBytes, 0); }

  clSectorDisk& disk_;
  std::span<const std::uint8_t> sector0_;
  std::uint64_t totalSectors_;
  // Starts as a copy of sector 0, which gives the read buffer its size: sector0 has to span a
  // whole sector of the disk.
  std::vector<std::uint8_t> sector_;
  clMbrChain chain_;
  // Begins with 0, so that a link to the MBR itself counts as a loop.
  std::vector<std::uint64_t> visited_{0};
  std::uint64_t lba_ = 0, extendedBase_ = 0, extendedEnd_ = 0;
  std::uint32_t logicals_ = 0;
  bool loopsToFirst_ = false;
};
}  // namespace

clMbrChain ReadMbrChain(clSectorDisk& disk, std::span<const std::uint8_t> sector0, std::uint64_t totalSectors) {
  return clChainWalk(disk, sector0, totalSectors).Walk();
}

// The numbers in the text are those stored in the sector, not rebased; the entry is counted from
// 1, so index 2 is shown as entry 3.
std::string WhyNotAnMbr(std::span<const std::uint8_t> sector0) {
  if (!HasBootSignature(sector0)) return {};
  const int bad = FirstInvalidEntry(sector0.subspan(mbr::kFirstEntry, mbr::kTableBytes));
  if (bad < 0) return {};
  const clMbrEntry e = MbrEntryAt(sector0.subspan(mbr::kFirstEntry, mbr::kTableBytes), static_cast<std::size_t>(bad));
  return LayoutNote("sector 0 has a boot signature but no valid partition table: entry %d (flag 0x%02X, type 0x%02X, "
                    "start %" PRIu32 ", %" PRIu32 " sectors) is not valid, and the sector is no known volume",
                    bad + 1, e.bootIndicator, e.type, e.startLba, e.sectorCount);
}
