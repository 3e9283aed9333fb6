/*
 * Walks the entries of one index node held in memory. The constructor checks the header, Next
 * steps by each entry's own length, and result() separates a finished walk from a broken one. The
 * Entry functions do no checks and expect an entry just as Next returned it.
 */
#include "engine/ntfs/ntfs_index_node.h"

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_index_layout.h"
#include "engine/ntfs/ntfs_result.h"

namespace h = ntfs::ihdr;
namespace e = ntfs::ientry;

bool CheckIndexNode(std::span<const std::uint8_t> node) {
  if (node.size() < h::kBytes) return false;
  const std::uint32_t entries = le32(node, h::kEntriesOffset);
  const std::uint32_t inUse = le32(node, h::kBytesInUse);
  return entries >= h::kBytes && entries <= inUse && inUse <= node.size();
}

NtfsIndexEntries::NtfsIndexEntries(std::span<std::uint8_t> node) : node_(node), result_(NTFS_INVALID) {
  if (!CheckIndexNode(node)) {
    done_ = true;
    return;
  }
  offset_ = le32(node, h::kEntriesOffset);
  end_ = le32(node, h::kBytesInUse);
}

bool NtfsIndexEntries::Next(std::span<std::uint8_t>& entry) {
  entry = {};
  if (done_) return false;
  done_ = true;  // until this entry proves sound
  // Cannot wrap: the header check puts the start at or before the end, and an accepted length
  // never exceeds the room left.
  const std::uint32_t room = end_ - offset_;
  if (room < e::kKey) return false;
  const std::span<std::uint8_t> at = node_.subspan(offset_, room);
  const std::uint32_t length = le16(at, e::kLength);
  const std::uint16_t flags = le16(at, e::kFlags);
  // An end entry with a child and no key needs 16 + 0 + 8 = 24 bytes.
  const std::uint32_t needed = e::kKey + le16(at, e::kKeyLength) + ((flags & e::kFlagHasChild) ? e::kChildVcnBytes : 0);
  if (length < e::kKey || length > room || needed > length) return false;
  entry = at.first(length);
  offset_ += length;
  if ((flags & e::kFlagLast) != 0) {
    result_ = NTFS_OK;
  } else {
    done_ = false;
  }
  return true;
}

std::uint64_t EntryReference(std::span<const std::uint8_t> entry) { return le64(entry, e::kReference); }
std::uint16_t EntryFlags(std::span<const std::uint8_t> entry) { return le16(entry, e::kFlags); }
std::span<std::uint8_t> EntryKey(std::span<std::uint8_t> entry) {
  return entry.subspan(e::kKey, le16(entry, e::kKeyLength));
}
// Counts back from the end of the span, so the span must be cut to the entry's exact length.
std::uint64_t EntryChildVcn(std::span<const std::uint8_t> entry) {
  return le64(entry, entry.size() - e::kChildVcnBytes);
}
