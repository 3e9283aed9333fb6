// The NTFS folders clone over an untrusted source volume: whatever the boot sector, MFT
// records, attribute lists, run lists and indexes say, the strategy ends with a result
// code, never writes the source, and never writes outside the destination partition.
// The input is a partition length, an unreadable sector, and the sectors of the volume
// that are given (the others read as all ones); the seeds come from
// tests/fixtures/make_ntfs_clone_seeds.sh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "common/byte_order.h"
#include "engine/clone_result.h"
#include "engine/kestovar_process.h"
#include "engine/ntfs_folders_clone.h"
#include "engine/volume_kind.h"

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::size_t kHeader = 8;           // u32 partition sectors, u32 unreadable sector
constexpr std::size_t kChunk = 4 + kSector;  // u32 sector number, then the sector
constexpr std::uint64_t kMinSectors = 64;
// A few MiB: room for the seeds' volumes, small enough to stay quick.
constexpr std::uint64_t kMaxSectors = 16384;
constexpr std::uint64_t kSourceStart = 63;
constexpr std::uint64_t kDestinationStart = 4096;

// A disk whose sectors are kept only where the input gave them; reads elsewhere are all
// ones, as an erased log and a full bitmap read. Any write is fatal: the source is never
// written.
class SourceDisk : public clSectorDisk {
public:
  explicit SourceDisk(std::uint64_t sectors) : sectors_(sectors) {}
  bool GetGeometry(std::uint32_t& heads, std::uint32_t& perTrack) override {
    heads = 255;
    perTrack = 63;
    return true;
  }
  std::uint32_t GetSectorSize() override { return kSector; }
  std::uint64_t GetSectorCount() override { return sectors_; }
  bool ReadSectors(std::uint32_t low, std::uint32_t high, void* buffer, std::uint32_t count) override {
    const std::uint64_t lba = (std::uint64_t{high} << 32) | low;
    if (lba > sectors_ || count > sectors_ - lba) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (lba + i == unreadable) return false;
      const auto it = sectors.find(lba + i);
      if (it == sectors.end()) std::memset(out + std::size_t{i} * kSector, 0xFF, kSector);
      else std::memcpy(out + std::size_t{i} * kSector, it->second.data(), kSector);
    }
    return true;
  }
  bool WriteSectors(std::uint32_t, std::uint32_t, const void*, std::uint32_t) override { std::abort(); }
  void CloseDevice() override {}
  bool ClearDriveLayout(std::uint32_t) override { return false; }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override { return false; }
  std::int32_t DiskNumber() const override { return 1; }
  bool IsRemoved() const override { return false; }

  std::map<std::uint64_t, std::vector<std::uint8_t>> sectors;
  std::uint64_t unreadable = ~std::uint64_t{0};

private:
  std::uint64_t sectors_;
};

// Checks every write against the partition and keeps nothing: the clone never reads
// the destination back.
class DestinationDisk : public clSectorDisk {
public:
  DestinationDisk(std::uint64_t first, std::uint64_t length) : first_(first), length_(length) {}
  bool GetGeometry(std::uint32_t& heads, std::uint32_t& perTrack) override {
    heads = 255;
    perTrack = 63;
    return true;
  }
  std::uint32_t GetSectorSize() override { return kSector; }
  std::uint64_t GetSectorCount() override { return first_ + length_ + 64; }
  bool ReadSectors(std::uint32_t, std::uint32_t, void*, std::uint32_t) override { return false; }
  bool WriteSectors(std::uint32_t low, std::uint32_t high, const void* buffer, std::uint32_t count) override {
    const std::uint64_t lba = (std::uint64_t{high} << 32) | low;
    if (lba < first_ || count > length_ || lba - first_ > length_ - count) std::abort();
    // Touch the bytes, so a buffer shorter than the request shows under the sanitizers.
    volatile std::uint8_t sink = 0;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    if (count != 0) sink = in[0] ^ in[std::size_t{count} * kSector - 1];
    (void)sink;
    return true;
  }
  void CloseDevice() override {}
  bool ClearDriveLayout(std::uint32_t) override { return false; }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override { return false; }
  std::int32_t DiskNumber() const override { return 2; }
  bool IsRemoved() const override { return false; }

private:
  std::uint64_t first_, length_;
};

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
  if (!process.source->Open() || process.source->fsKind != FS_NTFS) return 0;
  clNtfsDriveFoldersClone clone(&process);
  std::uint32_t result = clone.Prepare();
  if (result == CLONE_OK) result = clone.Run();
  if (std::getenv("KV_FUZZ_SHOW") != nullptr) std::fprintf(stderr, "clone result %u\n", result);
  return 0;
}
