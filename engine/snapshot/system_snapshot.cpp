/*
 * Serves sector reads from the snapshot's two files and removes them at the end. SetFiles comes
 * first, then a capture that fills the files, then OpenSnapshot, then reads. Opening loads and
 * checks the whole index in memory and keeps only the data file open; a read maps its sectors
 * through that index to offsets in the data file.
 */
#include "engine/snapshot/system_snapshot.h"

#include <algorithm>
#include <new>

#include "engine/snapshot/snapshot_files.h"

namespace {

using namespace snapshot_files;

// One file read moves at most this much; its count is 32 bits.
constexpr std::uint64_t kMaxReadBytes = 0x40000000;

}  // namespace

clSystemSnapshot::~clSystemSnapshot() {
  // The data handle shares reading only, so Windows would refuse to delete the file while it is
  // open.
  CloseSnapshot();
  DeleteSnapshotFiles();
}

void clSystemSnapshot::SetFiles(const std::string& folder) {
  indexFile = folder + "\\" + kSnapshotIndexName;
  dataFile = folder + "\\" + kSnapshotDataName;
}

// Forgets the names without deleting, so the destructor then leaves the files alone.
void clSystemSnapshot::ClearFiles() {
  indexFile.clear();
  dataFile.clear();
}

bool clSystemSnapshot::OpenSnapshot(std::uint32_t bytesPerSector) {
  CloseSnapshot();
  if (indexFile.empty() || dataFile.empty() || bytesPerSector == 0) return false;
  // The files were made new in a folder only administrators change; a link in their place
  // means someone else put it there.
  if (IsReparsePoint(indexFile) || IsReparsePoint(dataFile)) return false;

  const os::Handle index = OpenForRead(indexFile);
  if (index == os::kInvalidHandle) return false;
  const std::int64_t indexBytes = Size(index);
  // Only whole 20-byte records count: 40 bytes give two, 50 are refused. The upper bound also
  // keeps the size within ReadAt's 32-bit count.
  bool ok = indexBytes > 0 && static_cast<std::uint64_t>(indexBytes) <= kMaxSnapshotIndexBytes &&
            indexBytes % snapshot_index::kRecordBytes == 0;
  std::vector<std::uint8_t> bytes;
  if (ok) {
    try {
      bytes.resize(static_cast<std::size_t>(indexBytes));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  ok = ok && ReadAt(index, 0, bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size();
  Close(index);
  if (!ok) return false;

  const os::Handle data = OpenForRead(dataFile);
  if (data == os::kInvalidHandle) return false;
  const std::int64_t dataBytes = Size(data);
  std::vector<SnapshotIndexRecord> records;
  ok = dataBytes >= 0;
  if (ok) {
    try {
      records.reserve(bytes.size() / snapshot_index::kRecordBytes);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  for (std::size_t at = 0; ok && at < bytes.size(); at += snapshot_index::kRecordBytes) {
    const SnapshotIndexRecord r =
        ReadSnapshotIndexRecord(std::span<const std::uint8_t>(bytes).subspan(at, snapshot_index::kRecordBytes));
    const std::uint64_t pieceBytes = std::uint64_t{r.sectors} * bytesPerSector;
    // The second test keeps firstSector + sectors from wrapping. At 512 bytes per sector, 8
    // sectors at offset 4096 need a data file of at least 8192 bytes.
    ok = r.sectors != 0 && r.firstSector <= ~std::uint64_t{0} - r.sectors &&
         RangeFits(r.dataOffset, 0, pieceBytes, static_cast<std::uint64_t>(dataBytes));
    if (ok) records.push_back(r);
  }
  if (!ok) {
    Close(data);
    return false;
  }
  // Members are set only after every check has passed, so a failed open leaves the snapshot
  // closed.
  index_ = std::move(records);
  data_ = data;
  return true;
}

bool clSystemSnapshot::ReadFromSnapshot(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count,
                                        std::uint32_t bytesPerSector) {
  if (!IsOpen() || index_.empty() || bytesPerSector == 0) return false;
  if (std::uint64_t{count} * bytesPerSector > buffer.size()) return false;
  if (sector > ~std::uint64_t{0} - count) return false;
  std::uint8_t* out = buffer.data();
  std::uint32_t left = count;
  while (left != 0) {
    // Records stand in capture order, not sorted by sector, hence a linear search in which the
    // first match wins.
    const auto found = std::find_if(index_.begin(), index_.end(), [sector](const SnapshotIndexRecord& r) {
      return sector >= r.firstSector && sector - r.firstSector < r.sectors;
    });
    // One uncaptured sector fails the whole read, though buffer may already hold earlier pieces.
    if (found == index_.end()) return false;
    const std::uint64_t into = sector - found->firstSector;
    // A request may span pieces: with records for sectors 100-107 and 108-115, reading 12 from 104
    // takes 4, then 8.
    const std::uint64_t readable = std::min<std::uint64_t>(found->sectors - into, kMaxReadBytes / bytesPerSector);
    const std::uint32_t sectors = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, readable));
    // Zero arises when a sector is larger than kMaxReadBytes; without this exit the loop would not
    // end.
    if (sectors == 0) return false;
    const std::uint64_t bytes = std::uint64_t{sectors} * bytesPerSector;
    if (ReadAt(data_, found->dataOffset + into * bytesPerSector, out, static_cast<std::uint32_t>(bytes)) != bytes) {
      return false;
    }
    out += bytes;
    sector += sectors;
    left -= sectors;
  }
  return true;
}

void clSystemSnapshot::CloseSnapshot() {
  Close(data_);
  data_ = os::kInvalidHandle;
  index_.clear();
  index_.shrink_to_fit();
}

void clSystemSnapshot::DeleteSnapshotFiles() {
  for (std::string* name : {&indexFile, &dataFile}) {
    if (name->empty()) continue;
    Remove(*name);
    // Cleared whatever Remove answered, so a later call skips this name.
    name->clear();
  }
}
