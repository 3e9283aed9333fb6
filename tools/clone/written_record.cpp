/*
 * Remembers what the run wrote so that it can be read back and compared later. Ordinary writes are
 * kept in ranges_ as a sector count and a sum of sector values; direct copies are kept in direct_
 * as source and destination positions without a value. The caller calls Overwriting before a write
 * and AddWrite or AddDirect after it succeeded. Verify reads both kinds back and adds its findings
 * to those Overwriting made on the way. Running out of memory clears complete_ instead of ending
 * the run.
 */
#include "tools/clone/written_record.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "tools/clone/sector_hash.h"

namespace {
// Recorded writes are kept in ranges that stay inside one block of this size, which bounds the
// read buffer and tells how closely a difference can be located.
constexpr std::uint64_t kBlockBytes = 1u << 20;
// Direct copies are compared in pieces of this many bytes, one buffer per disk.
constexpr std::uint64_t kCompareBytes = 1u << 20;
}  // namespace

clWrittenRecord::clWrittenRecord(std::uint32_t sectorSize)
    : sectorSize_(sectorSize == 0 ? 512 : sectorSize), blockSectors_(kBlockBytes / sectorSize_) {
  // A sector larger than a block would give 0, and AddWrite takes the LBA modulo this value.
  if (blockSectors_ == 0) blockSectors_ = 1;
}

void clWrittenRecord::Mismatch(std::uint64_t first, std::uint64_t count, bool unreadable) {
  if (count == 0) return;
  try {
    found_.push_back({first, first + count - 1, unreadable});
  } catch (const std::bad_alloc&) {
    complete_ = false;
  }
}

// The caller keeps first and count inside one block. Since values are sums over sectors, joining
// two ranges just adds them: with 2048-sector blocks, writes of sectors 0-7 and 8-15 become one
// range of 16, but 2040-2047 and 2048-2055 stay apart.
void clWrittenRecord::Insert(std::uint64_t first, std::uint64_t count, std::uint64_t value) {
  if (count == 0) return;
  // A write that goes on where the last one ended, inside the same block, joins it.
  auto next = ranges_.lower_bound(first);
  if (next != ranges_.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second.count == first && Block(previous->first) == Block(first)) {
      previous->second.count += count;
      previous->second.value += value;
      return;
    }
  }
  try {
    ranges_.emplace_hint(next, first, clRange{count, value});
  } catch (const std::bad_alloc&) {
    complete_ = false;
  }
}

void clWrittenRecord::Overwriting(std::uint64_t lba, std::uint64_t count, clSectorDisk& destination) {
  if (count == 0) return;
  try {
    Forget(lba, count, destination);
  } catch (const std::bad_alloc&) {
    complete_ = false;
  }
}

void clWrittenRecord::Forget(std::uint64_t lba, std::uint64_t count, clSectorDisk& destination) {
  const std::uint64_t end = lba + count;
  auto it = ranges_.lower_bound(lba);
  // The range that starts before lba may still reach over it, so the walk begins there.
  if (it != ranges_.begin() && std::prev(it)->first + std::prev(it)->second.count > lba) --it;
  std::vector<std::uint8_t> back;
  while (it != ranges_.end() && it->first < end) {
    const std::uint64_t first = it->first;
    const clRange range = it->second;
    it = ranges_.erase(it);
    if (first >= lba && first + range.count <= end) continue;  // wholly overwritten
    // Overwritten in part: what stays is read back now and checked against the whole
    // range's value; the values of the parts that stay then come from what was read.
    try {
      back.resize(static_cast<std::size_t>(range.count * sectorSize_));
    } catch (const std::bad_alloc&) {
      complete_ = false;
      continue;
    }
    if (!destination.Read(first, back.data(), static_cast<std::uint32_t>(range.count))) {
      // The range is reported whole and no part of it goes back into the record, as there is
      // nothing to take new values from.
      Mismatch(first, range.count, true);
      continue;
    }
    // A difference must be noted now: the parts put back below take their values from this
    // reading, so Verify could not see it any more.
    if (SectorsValue(first, back.data(), range.count, sectorSize_) != range.value) Mismatch(first, range.count, false);
    // For a range of sectors 100-107 and a write of 3 sectors at 102, end is 105: sectors 100-101
    // go back here, and below, with skip 5, sectors 105-107.
    if (first < lba) Insert(first, lba - first, SectorsValue(first, back.data(), lba - first, sectorSize_));
    if (first + range.count > end) {
      const std::uint64_t skip = end - first;
      Insert(end, range.count - skip, SectorsValue(end, back.data() + skip * sectorSize_, range.count - skip, sectorSize_));
    }
    it = ranges_.lower_bound(end);
  }
  // Direct copies are plain ranges: they are trimmed or split.
  std::vector<clDirect> kept;
  for (const clDirect& d : direct_) {
    const std::uint64_t dEnd = d.destinationLba + d.count;
    if (dEnd <= lba || d.destinationLba >= end) {
      kept.push_back(d);
      continue;
    }
    // A copy of 100 sectors from 1000 to 5000, overwritten at 5040 for 10 sectors, leaves 40
    // sectors from 1000 to 5000 and 50 from 1050 to 5050.
    if (d.destinationLba < lba) kept.push_back({d.sourceLba, d.destinationLba, lba - d.destinationLba});
    if (dEnd > end) kept.push_back({d.sourceLba + (end - d.destinationLba), end, dEnd - end});
  }
  direct_.swap(kept);
}

void clWrittenRecord::AddWrite(std::uint64_t lba, const std::uint8_t* data, std::uint64_t count) {
  if (count == 0 || data == nullptr) return;
  while (count > 0) {
    // Cuts the write at block borders: with 2048-sector blocks, 100 sectors at LBA 2000 become 48
    // at 2000 and 52 at 2048.
    const std::uint64_t room = blockSectors_ - lba % blockSectors_;
    const std::uint64_t piece = std::min(room, count);
    Insert(lba, piece, SectorsValue(lba, data, piece, sectorSize_));
    lba += piece;
    data += piece * sectorSize_;
    count -= piece;
  }
}

void clWrittenRecord::AddDirect(std::uint64_t sourceLba, std::uint64_t destinationLba, std::uint64_t count) {
  if (count == 0) return;
  try {
    direct_.push_back({sourceLba, destinationLba, count});
  } catch (const std::bad_alloc&) {
    complete_ = false;
  }
}

std::uint64_t clWrittenRecord::SectorsToVerify() const {
  std::uint64_t total = 0;
  for (const auto& [first, range] : ranges_) total += range.count;
  for (const clDirect& d : direct_) total += d.count;
  return total;
}

std::vector<clVerifyMismatch> clWrittenRecord::Verify(clSectorDisk& destination, clSectorDisk& source,
                                                      clVerifyProgress* progress) {
  const std::uint64_t total = SectorsToVerify();
  std::uint64_t done = 0;
  const std::uint64_t pieceSectors = std::max<std::uint64_t>(1, kCompareBytes / sectorSize_);
  std::vector<std::uint8_t> back, original;
  try {
    // This buffer serves both loops below, so it takes the larger of a block and a compare piece.
    back.resize(static_cast<std::size_t>(std::max(blockSectors_, pieceSectors) * sectorSize_));
    original.resize(static_cast<std::size_t>(pieceSectors * sectorSize_));
  } catch (const std::bad_alloc&) {
    complete_ = false;
    return found_;
  }
  for (const auto& [first, range] : ranges_) {
    if (!destination.Read(first, back.data(), static_cast<std::uint32_t>(range.count))) {
      Mismatch(first, range.count, true);
    } else if (SectorsValue(first, back.data(), range.count, sectorSize_) != range.value) {
      // One sum covers the whole range, so the differing sector cannot be singled out and the
      // range is reported in full.
      Mismatch(first, range.count, false);
    }
    done += range.count;
    if (progress != nullptr) progress->OnVerify(done, total);
  }
  // No value was recorded for direct copies, so the source is read again and compared byte by
  // byte.
  for (const clDirect& d : direct_) {
    for (std::uint64_t at = 0; at < d.count; at += pieceSectors) {
      const auto n = static_cast<std::uint32_t>(std::min(pieceSectors, d.count - at));
      if (!destination.Read(d.destinationLba + at, back.data(), n)) {
        Mismatch(d.destinationLba + at, n, true);
      } else {
        // A piece the source refuses is read again sector by sector, as the clone did.
        if (!source.Read(d.sourceLba + at, original.data(), n)) {
          for (std::uint32_t i = 0; i < n; ++i) {
            std::uint8_t* sector = original.data() + static_cast<std::size_t>(i) * sectorSize_;
            // A sector the source still refuses is expected to be zeros on the destination.
            if (!source.Read(d.sourceLba + at + i, sector, 1)) std::memset(sector, 0, sectorSize_);
          }
        }
        for (std::uint32_t i = 0; i < n; ++i) {
          const std::size_t offset = static_cast<std::size_t>(i) * sectorSize_;
          if (std::memcmp(back.data() + offset, original.data() + offset, sectorSize_) != 0)
            Mismatch(d.destinationLba + at + i, 1, false);
        }
      }
      done += n;
      if (progress != nullptr) progress->OnVerify(done, total);
    }
  }
  // found_ mixes earlier findings with those of both loops, so it is sorted by LBA before
  // neighbours are joined.
  std::vector<clVerifyMismatch> merged = found_;
  std::sort(merged.begin(), merged.end(),
            [](const clVerifyMismatch& a, const clVerifyMismatch& b) { return a.first < b.first; });
  std::vector<clVerifyMismatch> out;
  for (const clVerifyMismatch& m : merged) {
    // Touching or overlapping findings of the same kind become one: differing sectors 10, 11 and
    // 13 give 10-11 and 13. Unreadable and differing ones are not joined with each other.
    if (!out.empty() && out.back().unreadable == m.unreadable && m.first <= out.back().last + 1) {
      out.back().last = std::max(out.back().last, m.last);
    } else {
      out.push_back(m);
    }
  }
  return out;
}

std::string DescribeMismatch(const clVerifyMismatch& m) {
  // Three 20-digit numbers and the words around them take 76 characters, so the text fits.
  char text[96];
  if (m.first == m.last) {
    std::snprintf(text, sizeof text, "LBA %" PRIu64, m.first);
  } else {
    std::snprintf(text, sizeof text, "LBA %" PRIu64 "-%" PRIu64 " (%" PRIu64 " sectors)", m.first, m.last,
                  m.last - m.first + 1);
  }
  return text;
}
