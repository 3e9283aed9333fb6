// The boot-area copy over an untrusted source sector 0 and boot track (and an untrusted
// destination table): the source is never written, and no destination write reaches the
// lowest partition start of either table or past the 63-sector track.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "base/byte_order.h"
#include "disk/mbr_layout.h"
#include "engine/boot/boot_area.h"
#include "engine/boot/first_boot_loader.h"
#include "engine/boot/first_boot_loader_layout.h"
#include "os/sim/resources.h"
#include "tests/support/memory_disk.h"

namespace {

constexpr std::uint64_t kDiskSectors = 80;

// A disk of kDiskSectors where a write at or past writeEnd ends the program; until
// writeEnd is set, every write does.
kvtest::MemoryDisk FuzzDisk(std::uint32_t sectorSize) {
  kvtest::MemoryDisk disk(kDiskSectors, sectorSize, 0);
  disk.writeEnd = 0;
  disk.abortOnStrayWrite = true;
  disk.keepCalls = false;
  return disk;
}

// Lowest start of a used entry in a sector 0, computed apart from the code under test.
std::uint64_t LowestStart(const std::uint8_t* sector0) {
  std::uint64_t lowest = std::numeric_limits<std::uint64_t>::max();
  for (std::size_t i = 0; i < mbr::kEntryCount; ++i) {
    const std::uint8_t* e = sector0 + mbr::kFirstEntry + i * mbr::kEntryBytes;
    // A typed entry of no sectors holds nothing: the track may reach over its start.
    if (e[mbr::kType] != 0 && le32({e, mbr::kEntryBytes}, mbr::kSectorCount) != 0)
      lowest = std::min<std::uint64_t>(lowest, le32({e, mbr::kEntryBytes}, mbr::kStartLba));
  }
  return lowest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Any 236 bytes with the signature pass for the loader: its code is not what is tested.
  static std::uint8_t image[boot_loader::kImageBytes] = {0xEB, 0x0A, 0x90, 'T', 'A', 'V', 'K', 'L', 'O', 'A', 'D', 2};
  static const os::ResourceBlob blobs[] = {{"BINRES", kFirstBootLoaderResource, image, sizeof image}};
  os::sim::SetProgramResources(blobs);

  if (size < 4) return 0;
  const std::uint8_t flags = data[0];
  const std::uint32_t n = data[1];
  const std::uint32_t saveSector = data[2];
  const std::uint32_t assumedSize = std::uint32_t{data[3]} << 5;
  data += 4;
  size -= 4;
  const std::uint32_t sourceSize = (flags & 1) ? 4096 : 512;
  const std::uint32_t destinationSize = (flags & 2) ? 4096 : 512;

  kvtest::MemoryDisk source = FuzzDisk(sourceSize);
  source.backing = std::span<const std::uint8_t>(data, std::min<std::size_t>(size, kDiskSectors * sourceSize));
  kvtest::MemoryDisk pristine = FuzzDisk(destinationSize);
  // The destination's sector 0 from the input's last bytes (its table matters).
  if (size > 512) std::memcpy(pristine.Sector(0), data + size - 512, 512);

  const std::uint64_t bound = std::min<std::uint64_t>(
      {kMaxBootTrackSectors, LowestStart(source.Get(0).data()), LowestStart(pristine.Get(0).data())});
  pristine.writeEnd = bound;

  (void)BootTrackLength(source, assumedSize);
  (void)RealMasterBootRecord(source);
  {
    kvtest::MemoryDisk destination = pristine;
    // A loader that went in points inside the track (with no free track sector, none goes in).
    if (CopyBootArea(source, destination, assumedSize) == 0 && destinationSize == 512 &&
        HasFirstBootLoader(destination.Get(0))) {
      const std::uint8_t saved = destination.Sector(0)[boot_loader::kSavedMbrLba];
      if (saved == 0 || saved >= bound) std::abort();
    }
  }
  {
    kvtest::MemoryDisk destination = pristine;
    (void)CopyBootTrack(source, destination, n);
  }
  {
    kvtest::MemoryDisk destination = pristine;
    // Only sector 0 is written on a destination whose sectors are not 512 bytes.
    if (destinationSize != 512) destination.writeEnd = 1;
    (void)InstallFirstBootLoader(source, destination, saveSector);
  }
  return 0;
}
