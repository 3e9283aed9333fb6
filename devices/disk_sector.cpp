/*
 * Fills a run of sectors with one byte value and reads the disk signature, both through the disk's
 * own Read and Write.
 */
#include "devices/disk_sector.h"

#include <algorithm>
#include <new>
#include <vector>

#include "common/byte_order.h"

bool clSectorDisk::FillSectors(std::uint64_t lba, std::uint32_t count, std::uint8_t value) {
  const std::uint32_t sectorSize = GetSectorSize();
  if (sectorSize == 0) return false;
  std::vector<std::uint8_t> buffer;
  // Shrink the piece until it can be allocated: a fill must not fail for want of a big buffer.
  std::uint32_t chunk = std::min<std::uint32_t>(count, 64);
  for (; chunk > 0; --chunk) {
    try {
      buffer.assign(static_cast<std::size_t>(chunk) * sectorSize, value);
      break;
    } catch (const std::bad_alloc&) {
    }
  }
  // A count of 0 ends here as well, since chunk then starts at 0.
  if (chunk == 0) return false;
  std::uint32_t done = 0;
  while (done < count) {
    // With a chunk of 64, 130 sectors go out as 64, 64 and 2. When a write fails, the earlier
    // pieces stay written.
    const std::uint32_t piece = std::min(chunk, count - done);
    if (!Write(lba + done, buffer.data(), piece)) return false;
    done += piece;
  }
  return true;
}

std::uint32_t ReadDiskSignature(clSectorDisk& disk) {
  const std::uint32_t sectorSize = disk.GetSectorSize();
  if (sectorSize < 512) return 0;
  std::vector<std::uint8_t> sector(sectorSize);
  if (!disk.Read(0, sector.data(), 1)) return 0;
  // The MBR keeps its signature at byte 440. A stored 0 looks the same as a failed read.
  return le32(sector, 440);
}
