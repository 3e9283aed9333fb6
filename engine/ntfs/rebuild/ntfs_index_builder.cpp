#include "engine/ntfs/rebuild/ntfs_index_builder.h"

#include <cstring>
#include <new>

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_index.h"
#include "engine/ntfs/ntfs_index_layout.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/ntfs_result.h"

namespace {

constexpr std::uint32_t kEndEntryBytes = ntfs::ientry::kKey;
constexpr std::uint16_t kFirstUpdateSequence = 1;
constexpr std::uint16_t kIndexUsOffset = 0x28;

struct Item {
  const std::vector<std::uint8_t>* entry = nullptr;  // without child
  std::uint64_t child = kNoChildVcn;
  std::uint64_t Bytes() const { return entry->size() + (child != kNoChildVcn ? ntfs::ientry::kChildVcnBytes : 0); }
};

std::uint32_t EntriesOffset(std::uint32_t recordBytes) {
  const std::uint32_t arrayEnd = kIndexUsOffset + 2 * (1 + recordBytes / ntfs::kFixupBlockBytes);
  return ((arrayEnd + 7) & ~7u) - ntfs::indx::kHeader;
}

void AppendEntry(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> entry, std::uint64_t child) {
  const std::size_t at = out.size();
  out.insert(out.end(), entry.begin(), entry.end());
  if (child == kNoChildVcn) return;
  out.resize(out.size() + ntfs::ientry::kChildVcnBytes);
  const std::span<std::uint8_t> e(out.data() + at, out.size() - at);
  put16(e, ntfs::ientry::kLength, static_cast<std::uint16_t>(e.size()));
  put16(e, ntfs::ientry::kFlags, static_cast<std::uint16_t>(le16(e, ntfs::ientry::kFlags) | ntfs::ientry::kFlagHasChild));
  put64(e, e.size() - ntfs::ientry::kChildVcnBytes, child);
}

void AppendEnd(std::vector<std::uint8_t>& out, std::uint64_t child) {
  std::uint8_t end[kEndEntryBytes] = {};
  put16(end, ntfs::ientry::kLength, kEndEntryBytes);
  put16(end, ntfs::ientry::kFlags, ntfs::ientry::kFlagLast);
  AppendEntry(out, end, child);
}

bool WellFormed(const std::vector<std::uint8_t>& e) {
  return e.size() >= kEndEntryBytes && e.size() % 8 == 0 && e.size() <= 0xFFF0 &&
         le16(e, ntfs::ientry::kLength) == e.size() && (le16(e, ntfs::ientry::kFlags) & 3) == 0;
}

class Builder {
public:
  Builder(std::uint32_t recordBytes, std::uint32_t clusterBytes, std::vector<std::uint8_t>& blocks)
      : recordBytes_(recordBytes), clusterBytes_(clusterBytes), blocks_(blocks) {}

  std::uint64_t Capacity() const { return recordBytes_ - ntfs::indx::kHeader - EntriesOffset(recordBytes_); }

  // One index record of items [from, to) whose end entry points at endChild; its VCN.
  bool Emit(const std::vector<Item>& items, std::size_t from, std::size_t to, std::uint64_t endChild,
            std::uint64_t& vcn) {
    if (std::uint64_t{count_ + 1} * recordBytes_ > kMaxNtfsBufferBytes) return false;
    vcn = IndexBlockVcn(count_, recordBytes_, clusterBytes_);
    const std::size_t at = blocks_.size();
    blocks_.resize(at + recordBytes_);
    const std::span<std::uint8_t> block(blocks_.data() + at, recordBytes_);
    std::memcpy(block.data(), "INDX", 4);
    put16(block, ntfs::rec::kUpdateSeqOffset, kIndexUsOffset);
    put16(block, ntfs::rec::kUpdateSeqCount, static_cast<std::uint16_t>(1 + recordBytes_ / ntfs::kFixupBlockBytes));
    put64(block, ntfs::indx::kVcn, vcn);
    put16(block, kIndexUsOffset, kFirstUpdateSequence);
    std::vector<std::uint8_t> entries;
    for (std::size_t i = from; i < to; ++i) AppendEntry(entries, *items[i].entry, items[i].child);
    AppendEnd(entries, endChild);
    const std::uint32_t offset = EntriesOffset(recordBytes_);
    if (entries.size() > Capacity()) return false;
    const std::span<std::uint8_t> node = block.subspan(ntfs::indx::kHeader);
    put32(node, ntfs::ihdr::kEntriesOffset, offset);
    put32(node, ntfs::ihdr::kBytesInUse, offset + static_cast<std::uint32_t>(entries.size()));
    put32(node, ntfs::ihdr::kBytesAllocated, recordBytes_ - ntfs::indx::kHeader);
    node[ntfs::ihdr::kFlags] = endChild != kNoChildVcn ? 1 : 0;
    std::memcpy(node.data() + offset, entries.data(), entries.size());
    ++count_;
    return ProtectRecord(block);
  }

  std::uint32_t count() const { return count_; }

private:
  std::uint32_t recordBytes_;
  std::uint32_t clusterBytes_;
  std::vector<std::uint8_t>& blocks_;
  std::uint32_t count_ = 0;
};

bool Build(const std::vector<std::vector<std::uint8_t>>& entries, std::uint32_t recordBytes,
           std::uint32_t clusterBytes, std::vector<std::uint8_t>& blocks, std::uint32_t& blockCount,
           std::uint64_t& topVcn, std::uint64_t rootCapacity, std::vector<std::vector<std::uint8_t>>* rootEntries) {
  Builder builder(recordBytes, clusterBytes, blocks);
  std::vector<Item> level;
  level.reserve(entries.size());
  for (const auto& e : entries) {
    if (!WellFormed(e)) return false;
    level.push_back({&e, kNoChildVcn});
  }
  std::uint64_t trailing = kNoChildVcn;  // the rightmost subtree of the level
  const std::uint64_t capacity = builder.Capacity();
  for (;;) {
    const std::uint64_t endBytes = kEndEntryBytes + (trailing != kNoChildVcn ? ntfs::ientry::kChildVcnBytes : 0);
    std::uint64_t total = endBytes;
    for (const Item& item : level) total += item.Bytes();
    // A level above the leaves that the root can hold stays there, as the system keeps
    // it: one index record fewer, which a full volume has no cluster for.
    if (rootEntries != nullptr && builder.count() != 0 && total <= rootCapacity) {
      for (const Item& item : level) {
        std::vector<std::uint8_t> e;
        AppendEntry(e, *item.entry, item.child);
        rootEntries->push_back(std::move(e));
      }
      topVcn = trailing;
      break;
    }
    if (total <= capacity) {
      if (!builder.Emit(level, 0, level.size(), trailing, topVcn)) return false;
      break;
    }
    std::vector<Item> parent;
    std::size_t i = 0;
    while (i < level.size()) {
      const std::size_t from = i;
      std::uint64_t used = endBytes;
      while (i < level.size() && used + level[i].Bytes() <= capacity) used += level[i++].Bytes();
      if (i == level.size()) {
        std::uint64_t vcn = 0;
        if (i == from || !builder.Emit(level, from, i, trailing, vcn)) return false;
        trailing = vcn;
        break;
      }
      // The next record must not be left without entries.
      if (i + 1 == level.size()) --i;
      if (i <= from) return false;
      std::uint64_t vcn = 0;
      if (!builder.Emit(level, from, i, level[i].child, vcn)) return false;
      parent.push_back({level[i].entry, vcn});
      ++i;
    }
    level = std::move(parent);
  }
  blockCount = builder.count();
  return true;
}

}  // namespace

bool BuildIndexBlocks(const std::vector<std::vector<std::uint8_t>>& entries, std::uint32_t indexRecordBytes,
                      std::uint32_t clusterBytes, std::vector<std::uint8_t>& blocks, std::uint32_t& blockCount,
                      std::uint64_t& topVcn, std::uint64_t rootCapacity,
                      std::vector<std::vector<std::uint8_t>>* rootEntries) {
  blocks.clear();
  blockCount = 0;
  topVcn = 0;
  if (rootEntries != nullptr) rootEntries->clear();
  if (indexRecordBytes < ntfs::kFixupBlockBytes || indexRecordBytes > kMaxNtfsRecordBytes ||
      indexRecordBytes % ntfs::kFixupBlockBytes != 0 || clusterBytes == 0) {
    return false;
  }
  try {
    if (Build(entries, indexRecordBytes, clusterBytes, blocks, blockCount, topVcn, rootCapacity, rootEntries)) {
      return true;
    }
  } catch (const std::bad_alloc&) {
  }
  if (rootEntries != nullptr) rootEntries->clear();
  blocks.clear();
  blockCount = 0;
  return false;
}

std::vector<std::uint8_t> EntryWithoutChild(std::span<const std::uint8_t> entry) {
  if (entry.size() < kEndEntryBytes || le16(entry, ntfs::ientry::kLength) != entry.size()) return {};
  const std::uint16_t flags = le16(entry, ntfs::ientry::kFlags);
  if ((flags & ntfs::ientry::kFlagHasChild) == 0) return {entry.begin(), entry.end()};
  if (entry.size() < kEndEntryBytes + ntfs::ientry::kChildVcnBytes) return {};
  std::vector<std::uint8_t> out(entry.begin(), entry.end() - ntfs::ientry::kChildVcnBytes);
  put16(out, ntfs::ientry::kLength, static_cast<std::uint16_t>(out.size()));
  put16(out, ntfs::ientry::kFlags, static_cast<std::uint16_t>(flags & ~ntfs::ientry::kFlagHasChild));
  return out;
}

std::vector<std::uint8_t> BuildIndexNode(const std::vector<std::vector<std::uint8_t>>& entries,
                                         std::uint64_t childVcn) {
  std::vector<std::uint8_t> out(ntfs::ihdr::kBytes, 0);
  for (const auto& e : entries) AppendEntry(out, e, kNoChildVcn);
  AppendEnd(out, childVcn);
  const std::uint32_t size = static_cast<std::uint32_t>(out.size());
  put32(out, ntfs::ihdr::kEntriesOffset, ntfs::ihdr::kBytes);
  put32(out, ntfs::ihdr::kBytesInUse, size);
  put32(out, ntfs::ihdr::kBytesAllocated, size);
  out[ntfs::ihdr::kFlags] = childVcn != kNoChildVcn ? 1 : 0;
  return out;
}
