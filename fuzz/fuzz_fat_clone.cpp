// The FAT folders clone over an untrusted source volume: whatever the boot sector, FAT
// and directories say, the strategy ends with a result code, never writes the source,
// and never writes outside the destination partition. The input is a partition length,
// an unreadable sector, and the sectors of the volume that are not zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "common/byte_order.h"
#include "engine/fat_folders_clone.h"
#include "engine/kestovar_process.h"
#include "engine/volume_kind.h"
#include "tests/support/test_disk.h"

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::size_t kHeader = 8;           // u32 partition sectors, u32 unreadable sector
constexpr std::size_t kChunk = 4 + kSector;  // u32 sector number, then the sector
constexpr std::uint64_t kMinSectors = 64;
// Enough for a FAT32 volume of 512-byte clusters, small enough to stay quick.
constexpr std::uint64_t kMaxSectors = 72000;
constexpr std::uint64_t kSourceStart = 63;
constexpr std::uint64_t kDestinationStart = 4096;

// A disk whose sectors are kept only where the input gave them; reads elsewhere are
// zeros. Any write is fatal: the source is never written.
class SourceDisk : public clTestDisk {
public:
  explicit SourceDisk(std::uint64_t sectors) : clTestDisk(sectors, kSector, 1) {}
  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    if (!OnDisk(lba, count)) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (lba + i == unreadable) return false;
      const auto it = sectors.find(lba + i);
      if (it == sectors.end()) std::memset(out + std::size_t{i} * kSector, 0, kSector);
      else std::memcpy(out + std::size_t{i} * kSector, it->second.data(), kSector);
    }
    return true;
  }
  bool WriteAt(std::uint64_t, const void*, std::uint32_t) override { std::abort(); }

  std::map<std::uint64_t, std::vector<std::uint8_t>> sectors;
  std::uint64_t unreadable = ~std::uint64_t{0};

};

// Checks every write against the partition and keeps nothing: the clone never reads
// the destination back.
class DestinationDisk : public clTestDisk {
public:
  DestinationDisk(std::uint64_t first, std::uint64_t length)
      : clTestDisk(first + length + 64, kSector, 2), first_(first), length_(length) {}
  bool ReadAt(std::uint64_t, void*, std::uint32_t) override { return false; }
  bool WriteAt(std::uint64_t lba, const void* buffer, std::uint32_t count) override {
    if (lba < first_ || count > length_ || lba - first_ > length_ - count) std::abort();
    // Touch the bytes, so a buffer shorter than the request shows under the sanitizers.
    volatile std::uint8_t sink = 0;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    if (count != 0) sink = in[0] ^ in[std::size_t{count} * kSector - 1];
    (void)sink;
    return true;
  }

private:
  std::uint64_t first_, length_;
};

std::unique_ptr<clCustomFatDriveFoldersClone> StrategyFor(std::uint8_t kind, clKestovarProcess* process) {
  switch (kind) {
    case FS_FAT12: return std::make_unique<clFat12DriveFoldersClone>(process);
    case FS_FAT16: return std::make_unique<clFat16DriveFoldersClone>(process);
    case FS_FAT32: return std::make_unique<clFat32DriveFoldersClone>(process);
    default: return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader + kChunk) return 0;
  const std::span<const std::uint8_t> header(data, kHeader);
  std::uint64_t length = le32(header, 0);
  if (length < kMinSectors) length = kMinSectors;
  if (length > kMaxSectors) length = kMaxSectors;

  SourceDisk source(kSourceStart + length);
  const std::uint32_t bad = le32(header, 4);
  if (bad != 0xFFFFFFFF) source.unreadable = kSourceStart + 1 + bad % (length - 1);  // never the boot sector
  for (std::size_t at = kHeader; at + kChunk <= size; at += kChunk) {
    const std::uint64_t sector = le32({data + at, 4}, 0) % length;
    source.sectors[kSourceStart + sector].assign(data + at + 4, data + at + kChunk);
  }
  DestinationDisk destination(kDestinationStart, length);

  clKestovarProcess process;
  PartitionEntry entry;
  process.source = std::make_unique<clCloneDiskDriveRead>();
  process.source->Bind(&source, kSourceStart, length);
  process.source->BindSourceEntry(&entry);
  process.destination = std::make_unique<clFixedDiskDriveWrite>();
  process.destination->Bind(&destination, kDestinationStart, length);
  clStep root;
  clDriveCopyStep step;
  step.parent = &root;
  process.step = &step;
  if (!process.source->Open()) return 0;
  const std::unique_ptr<clCustomFatDriveFoldersClone> clone = StrategyFor(process.source->fsKind, &process);
  if (!clone) return 0;
  if (clone->Prepare() == CLONE_OK) clone->Run();
  return 0;
}
