// Directory and object-id indexes: walked in key order through their entry handler, then
// built afresh from the entries kept, so that dropping an entry never cuts off the
// subtree it pointed to.
#include <algorithm>
#include <cstring>
#include <new>

#include "base/arith.h"
#include "base/byte_order.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"
#include "engine/ntfs/rebuild/ntfs_index_builder.h"
#include "engine/ntfs/ntfs_index_layout.h"
#include "engine/ntfs/ntfs_index_node.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_run_list.h"

namespace {

// No real index is this deep; a deeper one is a loop the visited marks did not catch.
constexpr std::uint32_t kMaxIndexDepth = 16;

class DepthGuard {
public:
  explicit DepthGuard(std::uint32_t& depth) : depth_(++depth) {}
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

private:
  std::uint32_t& depth_;
};

// Margin for run lists that come out longer on the destination than they were.
constexpr std::uint64_t kRootRoomMargin = 64;

}  // namespace

std::uint64_t clNtfsDriveFoldersClone::RootRoom(const LoadedFile& directory, const NtfsIndex& index) const {
  const std::span<const std::uint8_t> root = index.root.bytes();
  for (std::uint32_t i = 0; i <= directory.extensions.size(); ++i) {
    const std::span<const std::uint8_t> record = directory.Record(i);
    if (root.data() < record.data() || root.data() >= record.data() + record.size()) continue;
    // The record keeps its other attributes; what the root had beyond its entries stays too.
    const std::uint64_t inUse = le32(record, ntfs::mft::kBytesInUse);
    const std::uint64_t others = inUse > root.size() ? inUse - root.size() : 0;
    const std::uint64_t headers = std::uint64_t{le16(root, ntfs::attr::kValueOffset)} + ntfs::iroot::kHeader +
                                  ntfs::ihdr::kBytes + kRootRoomMargin;
    const std::uint64_t recordBytes = process->destination->geometry.mftRecordBytes;
    return recordBytes > others + headers ? recordBytes - others - headers : 0;
  }
  return 0;
}

std::uint32_t clNtfsDriveFoldersClone::CopyDirectoryIndex(const LoadedFile& directory,
                                                          const clMftRecordPins& records,
                                                          std::size_t pathEnd, IndexKind kind) {
  const DepthGuard guard(depth);
  if (depth > kMaxNtfsDirectoryDepth) return CLONE_FORMAT_ERROR;
  // Marked first: an entry further down that leads back here is then kept, not walked.
  SetRecordCopied(directory.number);
  const std::u16string_view name = kind == IndexKind::Directory ? ntfs::kDirectoryIndexName : ntfs::kObjectIdIndexName;
  NtfsIndex index;
  std::uint32_t r = LoadIndex(*volume, directory, name, index);
  if (r != NTFS_OK) return MapNtfsResult(r);
  // An allocation in several parts (a large folder's runs spread over extension records)
  // keeps its parts where they were, each with its VCN range.
  std::uint64_t partsEnd = 0;
  bool split = false;
  for (const LoadedAttribute& a : directory.attributes) {
    const NtfsAttribute& x = a.attribute;
    if (x.type() != ntfs::type::kIndexAllocation || !x.nonResident() || !x.NameIs(name) || !x.hasClusters()) continue;
    if (x.highestVcn() >= ntfs::attr::kVcnLimit || x.lowestVcn() > x.highestVcn()) return CLONE_FORMAT_ERROR;
    split = split || x.lowestVcn() != 0;
    partsEnd = std::max(partsEnd, x.highestVcn() + 1);
  }
  if (index.allocation.size != 0 && !CountRead(process->step, index.allocation.size)) return CLONE_CANCELLED;
  std::vector<std::vector<std::uint8_t>> kept;
  std::vector<bool> visited;
  try {
    visited.assign(index.blockCount, false);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  r = CollectEntries(index, index.RootNode(), 0, directory, pathEnd, kind, visited, kept);
  if (r != CLONE_OK) return r;
  RebuiltIndex rebuilt;
  rebuilt.name = name;
  r = RebuildIndex(directory, index, kept, rebuilt);
  if (r != CLONE_OK) return r;
  kept.clear();
  if (rebuilt.blockCount != 0) {
    r = PlaceIndexAllocation(rebuilt, split ? partsEnd : 0);
    if (r != CLONE_OK) return r;
  }
  return CopyAttributes(directory, records, Handler::Generic, &rebuilt);
}

std::uint32_t clNtfsDriveFoldersClone::CollectEntries(const NtfsIndex& index, std::span<std::uint8_t> node,
                                                      std::uint32_t level, const LoadedFile& directory,
                                                      std::size_t pathEnd, IndexKind kind, std::vector<bool>& visited,
                                                      std::vector<std::vector<std::uint8_t>>& kept) {
  if (level > kMaxIndexDepth) return CLONE_FORMAT_ERROR;
  const VolumeGeometry& s = process->source->geometry;
  const std::uint64_t unit = IndexVcnUnitBytes(s.clusterBytes, index.recordBytes);
  NtfsIndexEntries entries(node);
  std::span<std::uint8_t> entry;
  while (entries.Next(entry)) {
    const std::uint16_t flags = EntryFlags(entry);
    if ((flags & ntfs::ientry::kFlagHasChild) != 0) {
      // Keys below this entry's live in its child node, which comes first in key order.
      const std::uint64_t vcn = EntryChildVcn(entry);
      if (unit == 0 || vcn >= ntfs::attr::kVcnLimit || vcn * unit % index.recordBytes != 0) return CLONE_FORMAT_ERROR;
      const std::uint64_t k = vcn * unit / index.recordBytes;
      if (k >= index.blockCount || !index.BlockInUse(static_cast<std::uint32_t>(k)) || visited[k]) {
        return CLONE_FORMAT_ERROR;
      }
      const std::span<std::uint8_t> block = index.Block(static_cast<std::uint32_t>(k));
      if (le64(block, ntfs::indx::kVcn) != vcn) return CLONE_FORMAT_ERROR;
      visited[k] = true;
      const std::uint32_t r = CollectEntries(index, index.BlockNode(static_cast<std::uint32_t>(k)), level + 1,
                                             directory, pathEnd, kind, visited, kept);
      if (r != CLONE_OK) return r;
    }
    if ((flags & ntfs::ientry::kFlagLast) != 0) break;
    std::uint32_t r = CLONE_OK;
    try {
      if (kind == IndexKind::Directory) {
        r = CopyIndexEntry(directory, entry, pathEnd, kept);
      } else if (KeepObjectIdEntry(entry)) {
        kept.push_back(EntryWithoutChild(entry));
      }
    } catch (const std::bad_alloc&) {
      r = CLONE_NO_MEMORY;
    }
    if (r != CLONE_OK) return r;
  }
  return entries.result() == NTFS_OK ? CLONE_OK : CLONE_READ_ERROR;
}

std::uint32_t clNtfsDriveFoldersClone::RebuildIndex(const LoadedFile& directory, const NtfsIndex& source,
                                                    std::vector<std::vector<std::uint8_t>>& kept, RebuiltIndex& out) {
  const VolumeGeometry& d = process->destination->geometry;
  for (const auto& e : kept) {
    if (e.empty()) return CLONE_READ_ERROR;
  }
  std::uint64_t top = kNoChildVcn;
  try {
    if (source.blockCount != 0) {
      std::vector<std::vector<std::uint8_t>> inRoot;
      if (!BuildIndexBlocks(kept, d.indexRecordBytes, d.clusterBytes, out.blocks, out.blockCount, top,
                            RootRoom(directory, source), &inRoot)) {
        return CLONE_FORMAT_ERROR;
      }
      kept = std::move(inRoot);
    }
    // Without an allocation every kept entry came from the root, so the root still holds them.
    const std::vector<std::uint8_t> node = BuildIndexNode(kept, top);
    const std::span<const std::uint8_t> value = source.root.value();
    out.rootValue.assign(value.begin(), value.begin() + ntfs::iroot::kHeader);
    out.rootValue.insert(out.rootValue.end(), node.begin(), node.end());
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  put32(out.rootValue, ntfs::iroot::kRecordBytes, d.indexRecordBytes);
  out.rootValue[ntfs::iroot::kClustersPerRecord] = IndexClustersPerRecord(d.indexRecordBytes, d.clusterBytes);
  return CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::RebuildIndexRoot(const RebuiltIndex& index, AttributeSlot& slot) {
  const std::span<std::uint8_t> room = slot.room;
  const std::uint32_t valueOffset = le16(room, ntfs::attr::kValueOffset);
  const std::uint64_t length = RoundUp64(std::uint64_t{valueOffset} + index.rootValue.size(), 8);
  if (valueOffset < ntfs::attr::kResidentBytes || valueOffset > slot.length) return CLONE_FORMAT_ERROR;
  if (length > room.size()) return CLONE_WRITE_ERROR;
  std::memcpy(room.data() + valueOffset, index.rootValue.data(), index.rootValue.size());
  std::fill(room.begin() + valueOffset + static_cast<std::ptrdiff_t>(index.rootValue.size()),
            room.begin() + static_cast<std::ptrdiff_t>(length), std::uint8_t{0});
  put32(room, ntfs::attr::kValueLength, static_cast<std::uint32_t>(index.rootValue.size()));
  put32(room, ntfs::attr::kLength, static_cast<std::uint32_t>(length));
  slot.length = static_cast<std::uint32_t>(length);
  return CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::PlaceIndexAllocation(RebuiltIndex& index, std::uint64_t partsEnd) {
  const VolumeGeometry& d = process->destination->geometry;
  const std::uint64_t clusterBytes = d.clusterBytes;
  if (clusterBytes == 0 || d.indexRecordBytes == 0) return CLONE_BAD_ARGUMENT;
  const std::uint64_t bytes = index.blocks.size();
  const std::uint64_t clusters = std::max(CeilDiv64(bytes, clusterBytes), partsEnd);
  if (clusters > kMaxNtfsBufferBytes / clusterBytes) return CLONE_NO_MEMORY;
  // Records past the blocks are unused (their bitmap bits clear) and hold zeros.
  const std::uint64_t dataBytes = std::max(bytes, clusters * clusterBytes / d.indexRecordBytes * d.indexRecordBytes);
  std::vector<std::uint8_t> data;
  try {
    data.assign(static_cast<std::size_t>(clusters * clusterBytes), 0);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  std::memcpy(data.data(), index.blocks.data(), index.blocks.size());
  std::uint64_t first = 0;
  const std::uint32_t r = TakeClusters(clusters, first);
  if (r != CLONE_OK) return r;
  if (!process->WriteDestinationClusters(first, data, clusters, process->step)) return Failed(CLONE_WRITE_ERROR);
  index.firstCluster = first;
  index.clusters = clusters;
  index.dataBytes = dataBytes;
  index.partsEnd = partsEnd;
  return CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::RelocateIndexAllocation(const RebuiltIndex& index, AttributeSlot& slot) {
  NtfsAttribute a;
  if (!NtfsAttribute::Parse(slot.bytes(), a) || !a.nonResident() || index.clusters == 0) return CLONE_FORMAT_ERROR;
  const std::uint64_t lowest = a.lowestVcn();
  if (lowest >= index.clusters) return CLONE_FORMAT_ERROR;
  // The part that reached the source's end reaches the new one; the others keep theirs.
  const std::uint64_t highest =
      !a.hasClusters() || a.highestVcn() + 1 >= index.partsEnd ? index.clusters - 1 : a.highestVcn();
  if (highest < lowest) return CLONE_FORMAT_ERROR;
  ExtentList run;
  if (!run.Allocate(1) || !run.Add(index.firstCluster + lowest, highest - lowest + 1)) return CLONE_NO_MEMORY;
  if (!EncodeRunList(run, slot.room)) return CLONE_WRITE_ERROR;
  put64(slot.room, ntfs::attr::kLowestVcn, lowest);
  put64(slot.room, ntfs::attr::kHighestVcn, highest);
  // Sizes live in the first part; later parts carry none.
  const std::uint64_t clusterBytes = process->destination->geometry.clusterBytes;
  put64(slot.room, ntfs::attr::kAllocatedSize, lowest == 0 ? index.clusters * clusterBytes : 0);
  put64(slot.room, ntfs::attr::kDataSize, lowest == 0 ? index.dataBytes : 0);
  // An allocation written in full is initialized in full.
  put64(slot.room, ntfs::attr::kInitializedSize, lowest == 0 ? index.dataBytes : 0);
  slot.length = le32(slot.room, ntfs::attr::kLength);
  return CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::RebuildIndexBitmap(const RebuiltIndex& index, AttributeSlot& slot) {
  NtfsAttribute a;
  if (!NtfsAttribute::Parse(slot.bytes(), a)) return CLONE_READ_ERROR;
  const std::uint32_t recordBytes = process->destination->geometry.indexRecordBytes;
  const std::uint64_t records = std::max<std::uint64_t>(index.blockCount, index.dataBytes / recordBytes);
  const std::uint64_t needed = RoundUp64(CeilDiv64(records, 8), 8);
  const auto fill = [&](std::span<std::uint8_t> bits) {
    std::fill(bits.begin(), bits.end(), std::uint8_t{0});
    for (std::uint32_t k = 0; k < index.blockCount; ++k) bits[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  };
  if (!a.nonResident()) {
    const std::uint32_t valueOffset = le16(slot.room, ntfs::attr::kValueOffset);
    const std::uint64_t size = std::max<std::uint64_t>(a.value().size(), needed);
    const std::uint64_t length = RoundUp64(valueOffset + size, 8);
    if (length > slot.room.size()) return CLONE_WRITE_ERROR;
    fill(slot.room.subspan(valueOffset, static_cast<std::size_t>(length - valueOffset)));
    put32(slot.room, ntfs::attr::kValueLength, static_cast<std::uint32_t>(size));
    put32(slot.room, ntfs::attr::kLength, static_cast<std::uint32_t>(length));
    slot.length = static_cast<std::uint32_t>(length);
    return CLONE_OK;
  }
  if (a.lowestVcn() != 0) return CLONE_FORMAT_ERROR;
  const std::uint32_t clusterBytes = process->destination->geometry.clusterBytes;
  const std::uint64_t size = std::max<std::uint64_t>(a.dataSize(), needed);
  const std::uint64_t clusters = CeilDiv64(size, clusterBytes);
  if (clusters > kMaxNtfsBufferBytes / clusterBytes) return CLONE_NO_MEMORY;
  std::vector<std::uint8_t> bits;
  try {
    bits.assign(static_cast<std::size_t>(clusters * clusterBytes), 0);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  fill(bits);
  std::uint64_t first = 0;
  std::uint32_t r = TakeClusters(clusters, first);
  if (r != CLONE_OK) return r;
  if (!RemapToSingleRun(slot.room, clusterBytes, first, size)) return CLONE_WRITE_ERROR;
  put64(slot.room, ntfs::attr::kInitializedSize, size);
  slot.length = le32(slot.room, ntfs::attr::kLength);
  if (!process->WriteDestinationClusters(first, bits, clusters, process->step)) return Failed(CLONE_WRITE_ERROR);
  return CLONE_OK;
}
