#include "engine/boot/boot_area.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/alloc.h"
#include "base/byte_order.h"
#include "disk/partition_table.h"
#include "engine/copy/clone_result.h"
#include "engine/boot/first_boot_loader.h"
#include "engine/boot/first_boot_loader_layout.h"

namespace {
using Bytes = std::span<std::uint8_t>;
using ConstBytes = std::span<const std::uint8_t>;

// A device reporting a sector size outside this range is broken; nothing is transferred.
constexpr std::uint32_t kMinSectorBytes = 512;
constexpr std::uint32_t kMaxSectorBytes = 65536;
constexpr std::uint64_t kNoPartition = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kSignatureBytes = 4;

bool UsableSectorSize(std::uint32_t bytes) { return bytes >= kMinSectorBytes && bytes <= kMaxSectorBytes; }

struct Buffer {
  BlockPtr<std::uint8_t> block;
  std::size_t size = 0;
  Bytes bytes() const { return {block.get(), size}; }
  Bytes half(std::size_t index, std::size_t halfSize) const { return bytes().subspan(index * halfSize, halfSize); }
};

// Sizes here stay below 64 sectors of 64 KiB.
Buffer Allocate(std::uint64_t size) {
  Buffer buffer;
  buffer.block = AllocBlock<std::uint8_t>(size);
  if (buffer.block) buffer.size = static_cast<std::size_t>(size);
  return buffer;
}

// The lowest start among the used entries of sector 0's table, or kNoPartition.
std::uint64_t LowestPartitionStart(ConstBytes sector0) {
  if (sector0.size() < mbr::kRecordBytes) return kNoPartition;
  const ConstBytes table = sector0.subspan(mbr::kFirstEntry, mbr::kTableBytes);
  std::uint64_t lowest = kNoPartition;
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const clMbrEntry entry = MbrEntryAt(table, i);
    // An entry typed but of no sectors holds nothing, wherever its start says.
    if (entry.type != 0 && entry.sectorCount != 0) lowest = std::min<std::uint64_t>(lowest, entry.startLba);
  }
  return lowest;
}

bool AllZero(ConstBytes bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

void CopyField(Bytes to, ConstBytes from, std::size_t at, std::size_t count) {
  std::memcpy(to.data() + at, from.data() + at, count);
}

// Source sectors 0 to n - 1 (n <= kMaxBootTrackSectors) into `at`. An unreadable sector
// past 0 arrives as zeros with its bit set in `lost`, as a partition's sectors would: one
// such sector must not cost the disk its boot code and its table. Sector 0 holds the
// table itself, and a vanished disk reads nothing; either fails.
bool ReadTrack(clSectorDisk& disk, std::uint8_t* at, std::uint32_t n, std::uint32_t sectorSize, std::uint64_t& lost) {
  lost = 0;
  if (disk.Read(0, at, n)) return true;
  if (disk.IsRemoved() || !disk.Read(0, at, 1)) return false;
  for (std::uint32_t lba = 1; lba < n; ++lba) {
    std::uint8_t* sector = at + std::size_t{lba} * sectorSize;
    if (disk.Read(lba, sector, 1)) continue;
    if (disk.IsRemoved()) return false;
    std::memset(sector, 0, sectorSize);
    lost |= std::uint64_t{1} << lba;
  }
  return true;
}
}  // namespace

std::uint32_t BootTrackLimit(std::span<const std::uint8_t> sector0) {
  const std::uint64_t lowest = LowestPartitionStart(sector0);
  if (lowest == kNoPartition) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(lowest, kMaxBootTrackSectors));
}

std::uint32_t BootTrackLength(clSectorDisk& sourceDisk, std::uint32_t bytesPerSector) {
  const std::uint32_t diskSectorSize = sourceDisk.GetSectorSize();
  if (!UsableSectorSize(diskSectorSize)) return 0;
  // The read fills a whole sector of the disk's, whatever size the caller assumes.
  const std::uint32_t bufferSize = UsableSectorSize(bytesPerSector) ? std::max(bytesPerSector, diskSectorSize)
                                                                     : diskSectorSize;
  const Buffer sector = Allocate(bufferSize);
  if (!sector.block || !sourceDisk.Read(0, sector.block.get(), 1)) return 0;
  return BootTrackLimit(sector.bytes());
}

std::uint32_t CopyBootTrack(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk, std::uint32_t n,
                            bool* unreadable) {
  if (unreadable != nullptr) *unreadable = false;
  const std::uint32_t sourceSize = sourceDisk.GetSectorSize();
  const std::uint32_t destinationSize = destinationDisk.GetSectorSize();
  if (!UsableSectorSize(sourceSize)) return kMsgReadFailed;
  if (!UsableSectorSize(destinationSize)) return kMsgWriteFailed;
  if (n == 0 || n > kMaxBootTrackSectors) return kMsgReadFailed;
  const Buffer track = Allocate(std::uint64_t{n} * std::max(sourceSize, destinationSize));
  if (!track.block) return kMsgAllocFailed;

  if (!destinationDisk.Read(0, track.block.get(), 1)) return kMsgWriteFailed;
  // A partition left in the destination's table below n would be overwritten.
  if (LowestPartitionStart(track.bytes().first(destinationSize)) < n) return kMsgWriteFailed;
  std::uint8_t signature[kSignatureBytes];
  std::memcpy(signature, track.block.get() + mbr::kDiskSignature, kSignatureBytes);

  std::uint64_t lost = 0;
  if (!ReadTrack(sourceDisk, track.block.get(), n, sourceSize, lost)) return kMsgReadFailed;
  if (unreadable != nullptr) *unreadable = lost != 0;
  // Checked on the sector just read: the track must end in front of the source's first
  // partition, whose data the run has already copied to the same place on the destination.
  if (n > BootTrackLimit(track.bytes().first(sourceSize))) return kMsgReadFailed;
  std::memcpy(track.block.get() + mbr::kDiskSignature, signature, kSignatureBytes);
  if (!destinationDisk.Write(0, track.block.get(), n)) return kMsgWriteFailed;
  return 0;
}

std::uint32_t FreeBootTrackSector(clSectorDisk& sourceDisk, std::uint32_t n, std::uint32_t& saveSector) {
  saveSector = 0;
  const std::uint32_t sourceSize = sourceDisk.GetSectorSize();
  if (!UsableSectorSize(sourceSize) || n == 0 || n > kMaxBootTrackSectors) return kMsgReadFailed;
  const Buffer track = Allocate(std::uint64_t{n} * sourceSize);
  if (!track.block) return kMsgAllocFailed;
  std::uint64_t lost = 0;
  if (!ReadTrack(sourceDisk, track.block.get(), n, sourceSize, lost)) return kMsgReadFailed;
  // Counted in the loader's 512-byte sectors, as the destination's track holds these bytes.
  for (std::uint32_t lba = n - 1; lba >= 1; --lba) {
    const ConstBytes sector = track.bytes().subspan(std::size_t{lba} * mbr::kRecordBytes, mbr::kRecordBytes);
    // Zeros read from nowhere are no proof that a boot manager keeps nothing there.
    const std::uint64_t sourceLba = std::uint64_t{lba} * mbr::kRecordBytes / sourceSize;
    if ((lost >> sourceLba & 1) != 0) continue;
    if (AllZero(sector)) {
      saveSector = lba;
      return 0;
    }
  }
  return 0;
}

std::optional<MbrRecord> RealMasterBootRecord(clSectorDisk& disk) {
  const std::uint32_t sectorSize = disk.GetSectorSize();
  if (!UsableSectorSize(sectorSize)) return std::nullopt;
  const Buffer buffer = Allocate(std::uint64_t{2} * sectorSize);
  if (!buffer.block) return std::nullopt;
  const Bytes sector0 = buffer.half(0, sectorSize);
  const Bytes saved = buffer.half(1, sectorSize);
  if (!disk.Read(0, sector0.data(), 1)) return std::nullopt;

  if (HasFirstBootLoader(sector0)) {
    // The loader's saved record is only believed inside the disk's own boot track, and
    // only when it is a boot record and not another loader: installing either elsewhere
    // would give a clone that cannot start or restarts for ever.
    const std::uint32_t savedLba = sector0[boot_loader::kSavedMbrLba];
    if (savedLba == 0 || savedLba >= BootTrackLimit(sector0)) return std::nullopt;
    if (!disk.Read(savedLba, saved.data(), 1)) return std::nullopt;
    if (saved[mbr::kSignature0] != 0x55 || saved[mbr::kSignature1] != 0xAA || HasFirstBootLoader(saved))
      return std::nullopt;
    CopyField(sector0, saved, 0, mbr::kFirstEntry);
    CopyField(sector0, saved, mbr::kSignature0, 2);
  }
  MbrRecord record;
  std::memcpy(record.data(), sector0.data(), record.size());
  return record;
}

std::uint32_t InstallFirstBootLoader(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk,
                                     std::uint32_t saveSector) {
  const std::uint32_t sectorSize = destinationDisk.GetSectorSize();
  if (!UsableSectorSize(sectorSize)) return kMsgWriteFailed;
  const std::span<const std::uint8_t> loader = FirstBootLoaderImage();
  if (loader.empty()) return MapCloneResult(CLONE_BAD_ARGUMENT);

  const std::optional<MbrRecord> real = RealMasterBootRecord(sourceDisk);
  if (!real) return kMsgReadFailed;

  const Buffer buffer = Allocate(std::uint64_t{2} * sectorSize);
  if (!buffer.block) return kMsgAllocFailed;
  const Bytes record = buffer.half(0, sectorSize);
  const Bytes current = buffer.half(1, sectorSize);
  if (!destinationDisk.Read(0, current.data(), 1)) return kMsgWriteFailed;
  // Past the first 512 bytes, a larger sector 0 keeps what the boot-track copy put there.
  std::memcpy(record.data(), current.data(), current.size());
  std::memcpy(record.data(), real->data(), real->size());
  CopyField(record, current, mbr::kFirstEntry, mbr::kTableBytes);
  // The saved record gets the destination's signature too: the loader puts back all 446
  // bytes in front of the table, and a clone carrying its source's signature would clash
  // with the source on any machine that sees both.
  CopyField(record, current, mbr::kDiskSignature, kSignatureBytes);

  // A table claiming a partition at LBA 0 would have sector 0 be that partition's first
  // sector; nothing in front of it is ours to write.
  if (LowestPartitionStart(*real) == 0 || LowestPartitionStart(current) == 0) return MapCloneResult(CLONE_BAD_ARGUMENT);
  if (sectorSize != mbr::kRecordBytes || saveSector == 0)
    return destinationDisk.Write(0, record.data(), 1) ? 0 : kMsgWriteFailed;

  // The saved record must lie in the boot track as both tables see it: in front of the
  // source's first partition (the planned destination table is the source's) and of any
  // partition the destination's table holds now.
  if (saveSector >= BootTrackLimit(*real) || LowestPartitionStart(current) <= saveSector)
    return MapCloneResult(CLONE_BAD_ARGUMENT);
  // Whatever a boot manager keeps in its track stays: only a sector free on the
  // destination takes the record. The copy of sector 0 is done with; its half is reused.
  if (!destinationDisk.Read(saveSector, current.data(), 1)) return kMsgWriteFailed;
  if (!AllZero(current)) return MapCloneResult(CLONE_BAD_ARGUMENT);

  if (!destinationDisk.Write(saveSector, record.data(), 1)) return kMsgWriteFailed;
  std::memcpy(record.data(), loader.data(), loader.size());
  record[boot_loader::kSavedMbrLba] = static_cast<std::uint8_t>(saveSector);
  return destinationDisk.Write(0, record.data(), 1) ? 0 : kMsgWriteFailed;
}

std::uint32_t CopyBootArea(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk,
                           std::uint32_t sourceBytesPerSector, bool* unreadable) {
  if (unreadable != nullptr) *unreadable = false;
  const std::uint32_t n = BootTrackLength(sourceDisk, sourceBytesPerSector);
  // A first partition at LBA 0 to 2 is no layout a partitioning tool makes; such a table
  // is taken as damaged.
  if (n <= 2) return kMsgReadFailed;
  // What makes the loader step fail without writing is checked before the track is
  // copied, so that a refused source leaves the destination as it was.
  if (!RealMasterBootRecord(sourceDisk)) return kMsgReadFailed;
  if (FirstBootLoaderImage().empty()) return MapCloneResult(CLONE_BAD_ARGUMENT);
  std::uint32_t saveSector = 0;
  if (const std::uint32_t result = FreeBootTrackSector(sourceDisk, n, saveSector); result != 0) return result;
  if (const std::uint32_t result = CopyBootTrack(sourceDisk, destinationDisk, n, unreadable); result != 0)
    return result;
  return InstallFirstBootLoader(sourceDisk, destinationDisk, saveSector);
}
