#pragma once
// A directory (or object-id) index loaded whole: its root, its allocation with the
// update sequences of the blocks in use applied, and its bitmap.
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_volume.h"

struct NtfsIndex {
  NtfsAttribute root;             // the resident index root, inside the loaded file's records
  std::uint32_t recordBytes = 0;  // index record size (= the volume's)
  NtfsData allocation;            // allocated size held, size = data size; empty without one
  NtfsData bitmap;
  std::uint32_t blockCount = 0;   // whole index records in allocation.size

  // The root's index header and entries.
  std::span<std::uint8_t> RootNode() const;
  // Bit k of the bitmap: the block is in use, checked, and its fix-ups are applied.
  bool BlockInUse(std::uint32_t k) const;
  // Record k of the allocation; empty past what the allocation holds.
  std::span<std::uint8_t> Block(std::uint32_t k) const;
  // Block k from its index header on.
  std::span<std::uint8_t> BlockNode(std::uint32_t k) const;
};

// For every record k < count whose bit is set: "INDX", bytes allocated of its header + 24
// = recordSize, bytes allocated >= bytes in use, its entries inside it and after its
// sequence array, and ApplyFixups. buffer must hold count records and bitmap count bits.
bool ValidateIndexBlocks(std::span<std::uint8_t> buffer, std::uint32_t recordSize,
                         std::span<const std::uint8_t> bitmap, std::uint32_t count);

// The index of that name: the resident root (missing: NTFS_INVALID) whose index record
// size must be the volume's and whose header must fit its value; the allocation's first
// part (allocated size >= data size) read whole; the bitmap with a bit for every index
// record; ValidateIndexBlocks. The root refers into `file`, which must outlive the index.
std::uint32_t LoadIndex(clNtfsVolume& volume, const LoadedFile& file, std::u16string_view name, NtfsIndex& out);

// Block k into out (at least recordBytes) as it must go to disk: a block whose fix-ups were
// applied is protected again, so one copied unchanged is written exactly as it was read.
bool CopyIndexBlockProtected(const NtfsIndex& index, std::uint32_t k, std::span<std::uint8_t> out);

// Index VCNs count clusters, or 512-byte units when an index record is smaller than a
// cluster (clusters of 8 KiB and more with 4 KiB records).
std::uint32_t IndexVcnUnitBytes(std::uint32_t clusterBytes, std::uint32_t indexRecordBytes);
// The index root's clusters-per-index-record byte, in the same units.
std::uint8_t IndexClustersPerRecord(std::uint32_t indexRecordBytes, std::uint32_t clusterBytes);
// The VCN field block k of the allocation carries.
std::uint64_t IndexBlockVcn(std::uint32_t k, std::uint32_t indexRecordBytes, std::uint32_t clusterBytes);
