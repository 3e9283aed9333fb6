#include "disk/disk_sector.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/byte_order.h"
#include "disk/mbr_layout.h"

namespace {
// A buffer of count x sectorSize bytes; false when it cannot be had. The product is
// taken in 64 bits: on a 32-bit build a wild sector size would wrap the byte count.
bool TryAllocate(std::vector<std::uint8_t>& buffer, std::uint32_t count, std::uint32_t sectorSize,
                 std::uint8_t value) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * sectorSize;
  if (bytes > buffer.max_size()) return false;
  try {
    buffer.assign(static_cast<std::size_t>(bytes), value);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}
}  // namespace

bool clSectorDisk::FillSectors(std::uint64_t lba, std::uint32_t count, std::uint8_t value) {
  const std::uint32_t sectorSize = GetSectorSize();
  if (sectorSize == 0) return false;
  // A range that wraps past the last LBA would be written at the disk's start.
  if (count > std::numeric_limits<std::uint64_t>::max() - lba) return false;
  std::vector<std::uint8_t> buffer;
  // Shrink the piece until it can be allocated: a fill must not fail for want of a big buffer.
  std::uint32_t chunk = std::min<std::uint32_t>(count, 64);
  while (chunk > 0 && !TryAllocate(buffer, chunk, sectorSize, value)) --chunk;
  if (chunk == 0) return false;
  std::uint32_t done = 0;
  while (done < count) {
    const std::uint32_t piece = std::min(chunk, count - done);
    if (!Write(lba + done, buffer.data(), piece)) return false;
    done += piece;
  }
  return true;
}

std::uint32_t ReadDiskSignature(clSectorDisk& disk) {
  const std::uint32_t sectorSize = disk.GetSectorSize();
  // A sector too small to hold the field has no signature to read.
  if (sectorSize < mbr::kRecordBytes) return 0;
  std::vector<std::uint8_t> sector;
  if (!TryAllocate(sector, 1, sectorSize, 0)) return 0;
  if (!disk.Read(0, sector.data(), 1)) return 0;
  return le32(sector, mbr::kDiskSignature);
}
