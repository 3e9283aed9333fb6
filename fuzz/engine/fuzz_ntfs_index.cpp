// Directory indexes over arbitrary bytes: INDX blocks checked and their fix-ups applied
// under a bitmap, the entry walk over every node, file-name keys, and whole indexes loaded
// from a directory record. A block taken back for writing must be exactly what was read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/ntfs/ntfs_file_name.h"
#include "engine/ntfs/ntfs_index.h"
#include "engine/ntfs/ntfs_index_node.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/ntfs_result.h"
#include "fuzz/engine/ntfs_fuzz_volume.h"

namespace {

using ntfsfuzz::Require;

void WalkNode(std::span<std::uint8_t> node) {
  NtfsIndexEntries walk(node);
  std::span<std::uint8_t> entry;
  std::size_t steps = 0;
  while (walk.Next(entry)) {
    Require(++steps <= node.size() / 16 && entry.size() >= 16);
    Require(entry.data() >= node.data() && entry.data() + entry.size() <= node.data() + node.size());
    if ((EntryFlags(entry) & 0x01) != 0) (void)EntryChildVcn(entry);
    const std::span<std::uint8_t> key = EntryKey(entry);
    Require(key.size() + 16 <= entry.size());
    NtfsFileName name;
    if (ParseFileName(key, name)) Require(66 + 2 * name.name.size() <= key.size());
  }
  Require(walk.result() == NTFS_OK || walk.result() == NTFS_INVALID);
}

// Blocks straight from the input: bitmap in the first two bytes, then the blocks.
void Blocks(const std::uint8_t* data, std::size_t size, std::uint32_t recordSize, bool protect) {
  if (size < 2) return;
  const std::vector<std::uint8_t> bitmap(data, data + 2);
  std::vector<std::uint8_t> disk(data + 2, data + size);
  const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(16, disk.size() / recordSize));
  if (protect) {
    for (std::uint32_t k = 0; k < count; ++k) {
      ntfsfuzz::ProtectForDisk(std::span<std::uint8_t>(disk.data() + std::size_t{k} * recordSize, recordSize));
    }
  }
  std::vector<std::uint8_t> blocks = disk;
  if (!ValidateIndexBlocks(blocks, recordSize, bitmap, count)) return;
  for (std::uint32_t k = 0; k < count; ++k) {
    if ((bitmap[k / 8] >> (k % 8) & 1) == 0) continue;
    const std::span<std::uint8_t> block(blocks.data() + std::size_t{k} * recordSize, recordSize);
    WalkNode(block.subspan(24));
    std::vector<std::uint8_t> back(block.begin(), block.end());
    Require(ProtectRecord(back));
    Require(std::memcmp(back.data(), disk.data() + std::size_t{k} * recordSize, recordSize) == 0);
  }
}

// The input as a volume: the directory is record 0, its blocks anywhere in the clusters.
void Directory(const std::uint8_t* data, std::size_t size, bool protect) {
  ntfsfuzz::FuzzVolume source(data, size, protect);
  clNtfsVolume volume(source);
  LoadedFile file;
  if (LoadFile(volume, 0, file) != NTFS_OK) return;
  for (std::u16string_view name : {std::u16string_view(u"$I30"), std::u16string_view(u"$O")}) {
    NtfsIndex index;
    const std::uint32_t r = LoadIndex(volume, file, name, index);
    Require(r == NTFS_OK || r == NTFS_INVALID || r == NTFS_NO_MEMORY);
    if (r != NTFS_OK) continue;
    Require(index.recordBytes == source.geometry.indexRecordBytes);
    Require(std::uint64_t{index.blockCount} * index.recordBytes <= index.allocation.size);
    WalkNode(index.RootNode());
    std::vector<std::uint8_t> out(index.recordBytes);
    for (std::uint32_t k = 0; k < index.blockCount; ++k) {
      if (index.BlockInUse(k)) WalkNode(index.BlockNode(k));
      Require(CopyIndexBlockProtected(index, k, out));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  if ((flags & 0x80) != 0) {
    Directory(data + 1, size - 1, (flags & 1) != 0);
  } else {
    Blocks(data + 1, size - 1, 512u << ((flags >> 1) & 3), (flags & 1) != 0);
  }
  return 0;
}
