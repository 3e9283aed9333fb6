/*
 * Loads a named index into memory and hands out its nodes. LoadIndex takes the resident root, then
 * the allocation and its bitmap, and checks the blocks the bitmap marks as used, applying their
 * fix-ups in place. From then on the bitmap also tells which blocks are in unprotected form, and
 * CopyIndexBlockProtected relies on it to decide which copies need protecting again. The last
 * three functions work out the VCN units index blocks are numbered in.
 */
#include "engine/ntfs/ntfs_index.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_index_layout.h"
#include "engine/ntfs/ntfs_index_node.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/ntfs_result.h"

namespace {

bool BitSet(std::span<const std::uint8_t> bitmap, std::uint32_t k) {
  // Bits run from the lowest up in each byte: block 10 is bit 2 of byte 1. The caller must keep k
  // inside the bitmap.
  return (bitmap[k / 8] >> (k % 8) & 1) != 0;
}

bool CheckIndexBlock(std::span<const std::uint8_t> block) {
  if (!std::equal(block.begin(), block.begin() + 4, "INDX")) return false;
  const std::span<const std::uint8_t> node = block.subspan(ntfs::indx::kHeader);
  const std::uint64_t allocated = le32(node, ntfs::ihdr::kBytesAllocated);
  // The allocated count leaves out the 24 bytes before the index header, so a 4096-byte block must
  // say 4072.
  if (allocated + ntfs::indx::kHeader != block.size()) return false;
  if (le32(node, ntfs::ihdr::kBytesInUse) > allocated || !CheckIndexNode(node)) return false;
  const std::uint64_t arrayEnd =
      le16(block, ntfs::rec::kUpdateSeqOffset) + 2u * std::uint64_t{le16(block, ntfs::rec::kUpdateSeqCount)};
  // Entries must not overlap the sequence array. An array at 40 with 9 values ends at 58, so the
  // entries offset, counted from byte 24, must be at least 34.
  return ntfs::indx::kHeader + std::uint64_t{le32(node, ntfs::ihdr::kEntriesOffset)} >= arrayEnd;
}

const NtfsAttribute* FindResidentRoot(const LoadedFile& file, std::u16string_view name) {
  for (const LoadedAttribute& a : file.attributes) {
    const NtfsAttribute& x = a.attribute;
    if (x.type() == ntfs::type::kIndexRoot && !x.nonResident() && x.NameIs(name)) return &x;
  }
  return nullptr;
}

std::uint32_t ReadAllocation(clNtfsVolume& volume, const LoadedFile& file, std::u16string_view name,
                             NtfsIndex& index) {
  const NtfsAttribute* part = FindPart(file, ntfs::type::kIndexAllocation, name, 0);
  // An index that fits in its root has no allocation; the block count then stays 0 and the bitmap
  // is not read.
  if (part == nullptr || (part->allocatedSize() == 0 && !part->hasClusters())) return NTFS_OK;
  if (part->allocatedSize() < part->dataSize()) return NTFS_INVALID;
  ExtentList extents;
  std::uint32_t r = AttributeExtents(file, ntfs::type::kIndexAllocation, name, volume.geometry().clusterBytes,
                                     volume.VolumeClusters(), extents);
  if (r != NTFS_OK) return r;
  clReadOwnerScope owner(volume.source.readOwner, {ReadOwnerKind::kFolderIndex, file.number});
  r = ReadMetaData(volume, extents, part->allocatedSize(), part->allocatedSize(), index.allocation);
  if (r != NTFS_OK) return r;
  // The read covered the whole allocated size, but only records within the data size count as
  // blocks.
  index.allocation.size = static_cast<std::uint32_t>(part->dataSize());
  index.blockCount = index.allocation.size / index.recordBytes;
  if (FindNamed(file, ntfs::type::kBitmap, name) == nullptr) return NTFS_INVALID;
  r = ReadAttributeValue(volume, file, ntfs::type::kBitmap, name, index.bitmap);
  if (r != NTFS_OK) return r;
  if (std::uint64_t{index.bitmap.size} * 8 < index.blockCount) return NTFS_INVALID;
  return ValidateIndexBlocks(index.allocation.all(), index.recordBytes, index.bitmap.bytes(), index.blockCount)
             ? NTFS_OK
             : NTFS_INVALID;
}

}  // namespace

std::span<std::uint8_t> NtfsIndex::RootNode() const { return root.value().subspan(ntfs::iroot::kHeader); }

bool NtfsIndex::BlockInUse(std::uint32_t k) const { return k < blockCount && BitSet(bitmap.bytes(), k); }

std::span<std::uint8_t> NtfsIndex::Block(std::uint32_t k) const {
  // Bounded by the allocated size, not by blockCount, so records past the data size can be fetched
  // too; BlockInUse is false for them.
  if (recordBytes == 0 || k >= allocation.allocated / recordBytes) return {};
  return allocation.all().subspan(std::size_t{k} * recordBytes, recordBytes);
}

std::span<std::uint8_t> NtfsIndex::BlockNode(std::uint32_t k) const {
  const std::span<std::uint8_t> block = Block(k);
  return block.empty() ? block : block.subspan(ntfs::indx::kHeader);
}

bool ValidateIndexBlocks(std::span<std::uint8_t> buffer, std::uint32_t recordSize,
                         std::span<const std::uint8_t> bitmap, std::uint32_t count) {
  if (recordSize < ntfs::kFixupBlockBytes || recordSize > kMaxNtfsRecordBytes) return false;
  // Nine records need two bitmap bytes. Dividing the buffer size avoids a product that could
  // overflow.
  if (buffer.size() / recordSize < count || bitmap.size() < (std::uint64_t{count} + 7) / 8) return false;
  for (std::uint32_t k = 0; k < count; ++k) {
    // Unused records may hold anything, so they are neither checked nor changed.
    if (!BitSet(bitmap, k)) continue;
    const std::span<std::uint8_t> block = buffer.subspan(std::size_t{k} * recordSize, recordSize);
    if (!CheckIndexBlock(block) || !ApplyFixups(block)) return false;
  }
  return true;
}

std::uint32_t LoadIndex(clNtfsVolume& volume, const LoadedFile& file, std::u16string_view name, NtfsIndex& out) {
  out = NtfsIndex{};
  // Built aside and moved out only when all steps succeed, so a failed load leaves out empty.
  NtfsIndex index;
  const NtfsAttribute* root = FindResidentRoot(file, name);
  if (root == nullptr) return NTFS_INVALID;
  const std::span<const std::uint8_t> value = root->value();
  if (value.size() < ntfs::iroot::kHeader + ntfs::ihdr::kBytes) return NTFS_INVALID;
  index.root = *root;
  index.recordBytes = le32(value, ntfs::iroot::kRecordBytes);
  if (index.recordBytes != volume.geometry().indexRecordBytes || index.recordBytes == 0) return NTFS_INVALID;
  if (!CheckIndexNode(index.RootNode())) return NTFS_INVALID;
  const std::uint32_t r = ReadAllocation(volume, file, name, index);
  if (r != NTFS_OK) return r;
  out = std::move(index);
  return NTFS_OK;
}

bool CopyIndexBlockProtected(const NtfsIndex& index, std::uint32_t k, std::span<std::uint8_t> out) {
  const std::span<const std::uint8_t> block = index.Block(k);
  if (block.empty() || out.size() < block.size()) return false;
  std::memcpy(out.data(), block.data(), block.size());
  // Fix-ups were applied only to blocks in use; the others still hold the bytes as read and must
  // not be protected. The work is done on the copy, which leaves the loaded block usable.
  return !index.BlockInUse(k) || ProtectRecord(out.first(index.recordBytes));
}

std::uint32_t IndexVcnUnitBytes(std::uint32_t clusterBytes, std::uint32_t indexRecordBytes) {
  return indexRecordBytes < clusterBytes ? ntfs::indx::kSmallVcnUnit : clusterBytes;
}

std::uint8_t IndexClustersPerRecord(std::uint32_t indexRecordBytes, std::uint32_t clusterBytes) {
  const std::uint32_t unit = IndexVcnUnitBytes(clusterBytes, indexRecordBytes);
  return unit == 0 ? 0 : static_cast<std::uint8_t>(indexRecordBytes / unit);
}

std::uint64_t IndexBlockVcn(std::uint32_t k, std::uint32_t indexRecordBytes, std::uint32_t clusterBytes) {
  const std::uint32_t unit = IndexVcnUnitBytes(clusterBytes, indexRecordBytes);
  // 4096-byte records on 8192-byte clusters use 512-byte units, so block 3 has VCN 24; on
  // 4096-byte clusters it has VCN 3.
  return unit == 0 ? 0 : std::uint64_t{k} * indexRecordBytes / unit;
}
