#include "engine/ntfs/ntfs_log_file.h"

#include <algorithm>

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_log_layout.h"
#include "engine/ntfs/ntfs_result.h"

namespace lf = ntfs::logfile;

namespace {

// A field of `bytes` at `at` within a page: inside the page and clear of the last two bytes
// of every 512-byte block, where the page keeps its update sequence number on disk.
bool FieldFits(std::uint64_t at, std::uint64_t bytes) {
  if (at > lf::kPageBytes || bytes > lf::kPageBytes - at) return false;
  return at % ntfs::kFixupBlockBytes + bytes <= ntfs::kFixupBlockBytes - 2;
}

struct RestartArea {
  std::size_t area = 0;    // from the log's start
  std::size_t client = 0;  // first client record, from the log's start
};

// Where a restart page's area and first client record lie; false when they do not fit.
bool LocateRestart(std::span<const std::uint8_t> log, std::size_t page, RestartArea& out) {
  const std::uint64_t area = le16(log, page + lf::kRestartAreaOffset);
  // The area lies past the page's own header and sequence array, and the client records
  // past the area's fields, so that no write lands on another field.
  const std::uint64_t arrayEnd =
      le16(log, page + ntfs::rec::kUpdateSeqOffset) + 2 * std::uint64_t{le16(log, page + ntfs::rec::kUpdateSeqCount)};
  if (area < lf::kRestartAreaOffset + 2 || area < arrayEnd) return false;
  if (!FieldFits(area + lf::kCurrentLsn, 8) || !FieldFits(area + lf::kLastLsnDataLength, 4) ||
      !FieldFits(area + lf::kClientArrayOffset, 2)) {
    return false;
  }
  const std::uint64_t clientOffset = le16(log, page + area + lf::kClientArrayOffset);
  if (clientOffset < lf::kRestartAreaBytes) return false;
  const std::uint64_t client = area + clientOffset;
  if (!FieldFits(client + lf::kOldestLsn, 8) || !FieldFits(client + lf::kClientRestartLsn, 8)) return false;
  out.area = static_cast<std::size_t>(page + area);
  out.client = static_cast<std::size_t>(page + client);
  return true;
}

}  // namespace

std::uint32_t PatchLogFileRestart(std::span<std::uint8_t> log) {
  if (log.size() < lf::kPatchedBytes) return NTFS_INVALID;
  const std::uint64_t last = le64(log, lf::kBufferPage1 + lf::kLastEndLsn);
  const std::uint64_t record = (last * lf::kLsnScale) & lf::kPageOffsetMask;
  if (!FieldFits(record + lf::kClientDataLength, 4)) return NTFS_INVALID;
  RestartArea first, second;
  if (!LocateRestart(log, lf::kRestartPage1, first) || !LocateRestart(log, lf::kRestartPage2, second)) {
    return NTFS_INVALID;
  }
  const std::uint32_t dataLength =
      le32(log, lf::kBufferPage1 + static_cast<std::size_t>(record) + lf::kClientDataLength);
  const RestartArea& chosen =
      le64(log, first.area + lf::kCurrentLsn) > le64(log, second.area + lf::kCurrentLsn) ? first : second;

  const auto page1 = log.subspan(lf::kBufferPage1, lf::kPageBytes);
  const auto page2 = log.subspan(lf::kBufferPage2, lf::kPageBytes);
  if (!std::equal(page1.begin(), page1.end(), page2.begin())) std::copy(page1.begin(), page1.end(), page2.begin());
  if (le64(log, chosen.area + lf::kCurrentLsn) == last) return NTFS_OK;
  put64(log, chosen.area + lf::kCurrentLsn, last);
  put32(log, chosen.area + lf::kLastLsnDataLength, dataLength);
  put64(log, chosen.client + lf::kOldestLsn, le64(log, chosen.client + lf::kClientRestartLsn));
  put64(log, chosen.client + lf::kClientRestartLsn, last);
  return NTFS_OK;
}
