// The channels under a layout taken from untrusted bytes: no request may read or write
// outside the bound partition or the caller's buffer, whatever the geometry says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/clone_disk_drive_read.h"
#include "engine/copy/fixed_disk_drive_write.h"
#include "tests/support/memory_disk.h"

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::size_t kHeader = 48;
constexpr std::uint8_t kOutside = 0xA5;

// A disk whose every transfer is checked against the partition it may touch; one
// unreadable sector exercises the tolerant read.
kvtest::MemoryDisk BoundedDisk(std::uint64_t sectors, std::uint64_t first, std::uint64_t length) {
  kvtest::MemoryDisk disk(sectors, kSector, 0);
  disk.blank = kOutside;
  disk.readFirst = disk.writeFirst = first;
  disk.readEnd = disk.writeEnd = first + length;
  disk.abortOnStrayRead = disk.abortOnStrayWrite = true;
  disk.badReads.insert(first + 3);
  disk.keepCalls = false;
  return disk;
}

struct NoWait : clIdleWait {
  void ProcessPendingMessages() override {}
  void Sleep(std::uint32_t) override {}
};

void LoadGeometry(std::span<const std::uint8_t> h, VolumeGeometry& g) {
  g.clusterBytes = le32(h, 0);
  g.reservedSectors = le32(h, 4);
  g.rootDirBytes = le32(h, 8);
  g.fatBytes = le32(h, 12);
  g.fat1Sector = le32(h, 16);
  g.fat2Sector = le32(h, 20);
  g.rootDirSector = le32(h, 24);
  g.dataSector = le32(h, 28);
  g.firstCluster = le32(h, 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader + kSector) return 0;
  const std::span<const std::uint8_t> header(data, kHeader);
  const std::span<const std::uint8_t> image(data + kHeader, size - kHeader);
  constexpr std::uint64_t kFirst = 2;
  const std::uint64_t length = image.size() / kSector;
  const std::uint64_t sectors = length + 4;
  const std::uint64_t sector = le64(header, 36) % (length + 8);
  const std::uint32_t count = header[44] | (header[45] << 8);

  kvtest::MemoryDisk source = BoundedDisk(sectors, kFirst, length);
  source.Put(kFirst, image.data(), static_cast<std::uint32_t>(length));
  PartitionEntry entry;
  entry.driveLetter = 'E';
  NoWait wait;
  clCloneDiskDriveRead read;
  read.Bind(&source, kFirst, length);
  read.BindSourceEntry(&entry);
  read.idleWait = &wait;
  LoadGeometry(header, read.geometry);

  kvtest::MemoryDisk destination = BoundedDisk(sectors, kFirst, length);
  clFixedDiskDriveWrite write;
  write.Bind(&destination, kFirst, length);
  LoadGeometry(header, write.geometry);

  // A working buffer as the copy code sizes it, capped as an allocation would be.
  const std::uint64_t want = read.geometry.MinWorkingBuffer();
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(want < (1u << 20) ? want : (1u << 20)));
  read.Open();
  read.ReadFat(buffer);
  read.ReadRootDir(buffer);
  read.ReadReserved(buffer);
  read.ReadData(sector, buffer, count);
  write.InvalidateBootSector();
  write.WriteFats(buffer);
  write.WriteRootDir(buffer);
  write.WriteReserved(buffer, count);
  write.WriteClusters(sector, buffer, count);
  write.WriteRaw(sector, buffer, count);
  return 0;
}
