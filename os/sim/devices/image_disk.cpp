/*
 * Presents an image file or device as a disk with sector reads and writes, flushes and partition
 * table updates. Open settles the sector size and count and lets the file go; ReadSectors and
 * WriteSectors ask the fault map first and then use Transfer, which checks bounds and opens the
 * file again when needed. After KeepWritesInMemory, written sectors stay in a map that reads lay
 * over the file's contents. Layout requests pass through the same Transfer, one sector at a time.
 */
#include "os/sim/devices/image_disk.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <span>
#include <vector>

#include "disk/mbr_layout.h"
#include "disk/drive_layout_records.h"
#include "os/sim/devices/image_file.h"
#include "os/ticks.h"

struct clImageDisk::Impl {
  std::string path;
  bool readOnly = false;
  std::uint32_t sectorSize = 512;
  std::uint64_t sectorCount = 0;
  clImageFile file;  // closed until the first transfer, and again after CloseDevice
  bool holdWrites = false;
  std::map<std::uint64_t, std::vector<std::uint8_t>> held;  // LBA -> sector written in memory
};

namespace {
bool IsSupportedSectorSize(std::uint32_t size) { return size == 512 || size == 4096; }
// A high word of 1 and a low word of 5 give LBA 4294967301.
std::uint64_t JoinLba(std::uint32_t low, std::uint32_t high) { return (static_cast<std::uint64_t>(high) << 32) | low; }
}  // namespace

clImageDisk::clImageDisk() : impl_(std::make_unique<Impl>()) {}
clImageDisk::~clImageDisk() = default;

std::unique_ptr<clImageDisk> clImageDisk::Open(const std::string& path, std::uint32_t sectorSize,
                                               std::int32_t diskNumber, bool readOnly) {
  // A size of 0 asks for the device's own sector size, or 512 where none is reported.
  if (sectorSize != 0 && !IsSupportedSectorSize(sectorSize)) return nullptr;
  std::unique_ptr<clImageDisk> disk(new (std::nothrow) clImageDisk());
  if (!disk) return nullptr;
  Impl& d = *disk->impl_;
  std::uint64_t bytes = 0;
  if (!d.file.Open(path, readOnly) || !d.file.Size(bytes)) return nullptr;
  // Read in any other unit a device's table and volumes land at the wrong bytes.
  if (std::uint32_t own = 0; d.file.DeviceSectorSize(own)) {
    // A device's own size wins, so a caller that names a different one is refused rather than
    // overruled.
    if (!IsSupportedSectorSize(own) || (sectorSize != 0 && sectorSize != own)) return nullptr;
    sectorSize = own;
  } else if (sectorSize == 0) {
    sectorSize = 512;
  }
  // A query gives the handle back at once; transfers open it again.
  d.file.Close();
  d.path = path;
  d.readOnly = readOnly;
  d.sectorSize = sectorSize;
  // A trailing part of a sector is left out: 1300 bytes at 512 per sector give 2 sectors.
  d.sectorCount = bytes / sectorSize;
  disk->diskNumber_ = diskNumber;
  return disk;
}

bool clImageDisk::DeviceSectorSize(const std::string& path, std::uint32_t& bytes) {
  clImageFile file;
  return file.Open(path, /*readOnly=*/true) && file.DeviceSectorSize(bytes);
}

std::unique_ptr<clImageDisk> clImageDisk::Create(const std::string& path, std::uint32_t sectorSize,
                                                 std::uint64_t sectorCount, std::int32_t diskNumber) {
  // Dividing the maximum keeps the check itself from overflowing, and the product passed to Create
  // then fits 64 bits.
  if (!IsSupportedSectorSize(sectorSize) || sectorCount > std::numeric_limits<std::uint64_t>::max() / sectorSize)
    return nullptr;
  {
    // The inner block ends this object's life before Open opens the same path again.
    clImageFile file;
    if (!file.Create(path, sectorCount * sectorSize)) return nullptr;
  }
  return Open(path, sectorSize, diskNumber, false);
}

bool clImageDisk::GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) {
  // Fixed values, whatever the size of the image.
  tracksPerCylinder = 255;
  sectorsPerTrack = 63;
  return true;
}

std::uint32_t clImageDisk::GetSectorSize() { return impl_->sectorSize; }
std::uint64_t clImageDisk::GetSectorCount() { return impl_->sectorCount; }

// Moves whole sectors between the buffer and the disk. It knows nothing of faults; callers have to
// ask the fault map before they come here.
bool clImageDisk::Transfer(bool write, std::uint64_t lba, void* buffer, std::uint32_t count) {
  Impl& d = *impl_;
  // Subtracting keeps lba + count from wrapping. With 100 sectors, lba 98 and count 3, 3 is more
  // than the 2 left and the request is refused.
  if (buffer == nullptr || lba > d.sectorCount || count > d.sectorCount - lba) return false;
  // Comes before the read-only check: a held write does not touch the file, so a disk opened
  // read-only accepts it.
  if (write && d.holdWrites) {
    const auto* from = static_cast<const std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i, from += d.sectorSize)
      d.held[lba + i].assign(from, from + d.sectorSize);
    return true;
  }
  if (write && d.readOnly) return false;
  // count x sector size stays below 2^44; the check matters on 32-bit builds only.
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * d.sectorSize;
  if (bytes > std::numeric_limits<std::size_t>::max()) return false;
  if (!d.file.IsOpen() && !d.file.Open(d.path, d.readOnly)) return false;
  const std::uint64_t offset = lba * d.sectorSize;
  if (write) return d.file.WriteAt(offset, buffer, bytes);
  if (!d.file.ReadAt(offset, buffer, bytes)) return false;
  auto* to = static_cast<std::uint8_t*>(buffer);
  // Held sectors replace what the file gave. Reading 4 sectors from LBA 10 while 12 is held copies
  // that one to byte 1024 of the buffer, at 512 bytes per sector.
  for (auto it = d.held.lower_bound(lba); it != d.held.end() && it->first < lba + count; ++it)
    std::memcpy(to + (it->first - lba) * d.sectorSize, it->second.data(), d.sectorSize);
  return true;
}

void clImageDisk::KeepWritesInMemory() { impl_->holdWrites = true; }

// Compares contents, so a sector rewritten with what the file already has does not count. With
// nothing held the file is not opened.
std::uint64_t clImageDisk::HeldSectorsChanged() {
  Impl& d = *impl_;
  std::uint64_t changed = 0;
  std::vector<std::uint8_t> original(d.sectorSize);
  for (const auto& [lba, contents] : d.held) {
    // Without the file there is nothing to compare with, so all held sectors count as changed. A
    // single sector that cannot be read counts as changed too.
    if (!d.file.IsOpen() && !d.file.Open(d.path, d.readOnly)) return d.held.size();
    if (!d.file.ReadAt(lba * d.sectorSize, original.data(), d.sectorSize) ||
        !std::equal(original.begin(), original.end(), contents.begin()))
      ++changed;
  }
  return changed;
}

bool clImageDisk::ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) {
  // An empty request succeeds before any counting, pause or fault, even on a removed disk.
  if (count == 0) return true;
  ++readCalls_;
  if (transferPause_) os::Sleep(transferPause_);
  const std::uint64_t lba = JoinLba(lbaLow, lbaHigh);
  // Must run before ReadFails, which then sees the disk as removed and fails the whole read,
  // sectors before the pull included. With a pull at 100, reading 8 sectors from 96 gives 100 - 96
  // = 4, less than 8. The flag stays set, so later transfers fail as well.
  if (faults_.pulledAtLba >= lba && faults_.pulledAtLba - lba < count) faults_.removed = true;
  if (faults_.ReadFails(lba, count)) return false;
  return Transfer(false, lba, buffer, count);
}

bool clImageDisk::WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) {
  if (count == 0) return true;
  ++writeCalls_;
  if (transferPause_) os::Sleep(transferPause_);
  const std::uint64_t lba = JoinLba(lbaLow, lbaHigh);
  if (faults_.WriteFails(lba, count)) return false;
  // Failure is decided first, so a write touching both lists fails and nothing of it is stored.
  if (faults_.WriteCorrupts(lba, count)) return TransferCorrupted(lba, buffer, count);
  // Transfer only reads from the buffer when writing.
  return Transfer(true, lba, const_cast<void*>(buffer), count);
}

bool clImageDisk::TransferCorrupted(std::uint64_t lba, const void* buffer, std::uint32_t count) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * impl_->sectorSize;
  if (bytes > std::numeric_limits<std::size_t>::max()) return false;
  std::vector<std::uint8_t> copy;
  try {
    copy.assign(static_cast<const std::uint8_t*>(buffer), static_cast<const std::uint8_t*>(buffer) + bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The caller's buffer stays as it was: only the medium sees the damage.
  for (std::uint32_t i = 0; i < count; ++i) {
    // Asked sector by sector, since the write may touch a range only in part. Writing 8 sectors
    // from LBA 100 with 103 listed inverts byte 3 * 512 = 1536 of the copy.
    if (faults_.WriteCorrupts(lba + i, 1)) copy[static_cast<std::size_t>(i) * impl_->sectorSize] ^= 0xFF;
  }
  return Transfer(true, lba, copy.data(), count);
}

bool clImageDisk::Flush() {
  // Counted before the check, so the first flush is number 1 and failed flushes count as well.
  ++flushCalls_;
  if (faults_.FlushFails(flushCalls_)) return false;
  Impl& d = *impl_;
  // A read-only disk, or one that holds its writes, reports success without opening the file.
  if (d.readOnly || d.holdWrites) return true;
  // A closed handle loses no error: the system keeps an unseen write-back failure for the
  // next open of the file.
  if (!d.file.IsOpen() && !d.file.Open(d.path, false)) return false;
  return d.file.Flush();
}

void clImageDisk::CloseDevice() {
  ++closeCalls_;
  // Held sectors live outside the file object and survive; the next transfer that needs the file
  // opens it again.
  impl_->file.Close();
}

// Builds all records in memory before the first write, so a layout that is turned down leaves the
// disk as it was. Faults are asked for here directly instead of through ReadSectors and
// WriteSectors, so neither the call counters nor the pause apply.
bool clImageDisk::SetLayout(std::uint32_t signature, const std::uint8_t* entries, std::size_t entryBytes) {
  Impl& d = *impl_;
  std::vector<std::uint8_t> sector0;
  std::vector<clRecordImage> records;
  try {
    sector0.resize(d.sectorSize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The OS reads the MBR to keep its boot code; when that fails, so does the request.
  if (faults_.ReadFails(0, 1) || !Transfer(false, 0, sector0.data(), 1)) return false;
  if (!BuildDriveLayoutRecords(signature, std::span<const std::uint8_t>(entries, entryBytes), d.sectorSize,
                               d.sectorCount, sector0, records))
    return false;
  // Written in the order the builder gave them, up to the first failure.
  for (clRecordImage& r : records) {
    if (faults_.WriteFails(r.lba, 1) || !Transfer(true, r.lba, r.bytes.data(), 1)) return false;
  }
  return true;
}

bool clImageDisk::ClearDriveLayout(std::uint32_t signature) {
  // A table of zero bytes takes the same path as a real one, so sector 0 is still read first and
  // the signature is passed on.
  const std::uint8_t empty[mbr::kTableBytes] = {};
  return SetLayout(signature, empty, sizeof empty);
}

bool clImageDisk::WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                                   std::uint32_t bytesPerSector) {
  // The image disk keeps its table in its own sectors; a layout in another unit would
  // have to be rescaled, and is refused instead.
  if (entries == nullptr || entryCount == 0 || bytesPerSector != impl_->sectorSize) return false;
  // Widened before multiplying, so the product is formed in 64 bits and can be checked against
  // size_t.
  const std::uint64_t bytes = static_cast<std::uint64_t>(entryCount) * kMbrEntryBytes;
  if (bytes > std::numeric_limits<std::size_t>::max()) return false;
  return SetLayout(signature, entries, static_cast<std::size_t>(bytes));
}
