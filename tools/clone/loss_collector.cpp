/*
 * Gathers read losses in memory while the clone runs, for the report made afterwards. OnUnreadable
 * turns each loss into disk sectors and either extends its owner's latest event or adds a new one.
 * For a record without a path it also leaves an empty slot, which OnRecordNamed fills later; a
 * name that arrives before its loss finds no slot and is dropped.
 */
#include "tools/clone/loss_collector.h"

#include "base/utf8_text.h"

namespace {

// Owners whose record number names the file they belong to.
bool NamedByRecord(ReadOwnerKind kind) {
  return kind == ReadOwnerKind::kMftRecord || kind == ReadOwnerKind::kFolderIndex || kind == ReadOwnerKind::kMetadata;
}

}  // namespace

void clLossCollector::OnUnreadable(const clReadLoss& loss) {
  // Losses may count in larger sectors than the disk's: on a 512-byte disk, LBA 100 with 2048-byte
  // sectors becomes LBA 400, and 2 sectors become 8.
  const std::uint64_t scale =
      diskSectorBytes_ != 0 && loss.sectorBytes > diskSectorBytes_ ? loss.sectorBytes / diskSectorBytes_ : 1;
  if (loss.count == 0 || loss.lba > UINT64_MAX / scale) return;
  try {
    std::string path = Utf16ToUtf8(loss.path);
    const std::uint64_t lba = loss.lba * scale;
    const std::uint64_t count = std::uint64_t{loss.count} * scale;
    OwnerKey key{loss.partitionIndex, loss.owner.kind, loss.owner.number, path};
    const auto at = latest_.find(key);
    if (at != latest_.end()) {
      Event& last = events_[at->second];
      // end is exclusive, so a loss starting right at it extends the event: 100 to 108 plus 8
      // sectors at 108 gives a count of 16.
      const std::uint64_t end = last.lba + last.count;
      // A sector told again (a retry) is kept once.
      if (lba >= last.lba && lba <= end) {
        const std::uint64_t newEnd = count > UINT64_MAX - lba ? UINT64_MAX : lba + count;
        if (newEnd > end) last.count = newEnd - last.lba;
        return;
      }
    }
    // emplace leaves an existing slot alone, so a path already given survives further losses.
    if (NamedByRecord(loss.owner.kind) && path.empty())
      recordPaths_.emplace(std::pair{loss.partitionIndex, loss.owner.number}, std::string());
    events_.push_back({loss.partitionIndex, lba, count, loss.owner, std::move(path)});
    latest_.insert_or_assign(std::move(key), events_.size() - 1);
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
