#include "engine/copy/fixed_disk_drive_write.h"

#include <algorithm>
#include <limits>

void clFixedDiskDriveWrite::Bind(clSectorDisk* newDisk, std::uint64_t firstLba, std::uint64_t length) {
  disk = newDisk;
  partitionStart = firstLba;
  geometry.totalSectors = length;
  if (disk == nullptr) return;
  geometry.bytesPerSector = disk->GetSectorSize();
  std::uint32_t tracksPerCylinder = 0, sectorsPerTrack = 0;
  if (disk->GetGeometry(tracksPerCylinder, sectorsPerTrack)) {
    heads = static_cast<std::uint16_t>(std::min<std::uint32_t>(tracksPerCylinder, 0xFFFF));
  } else {
    heads = kDefaultHeads;
  }
}

bool clFixedDiskDriveWrite::WriteRaw(std::uint64_t sector, std::span<const std::uint8_t> buffer,
                                     std::uint32_t count) {
  if (disk == nullptr || partitionStart == kUnsetStart || geometry.bytesPerSector == 0) return false;
  if (std::uint64_t{count} * geometry.bytesPerSector > buffer.size()) return false;
  if (!RangeFits(sector, 0, count, geometry.totalSectors)) return false;
  if (!RangeFits(partitionStart, sector, count, std::numeric_limits<std::uint64_t>::max())) return false;
  if (count == 0) return true;  // nothing to move; the buffer may even be empty
  return disk->Write(partitionStart + sector, buffer.data(), count);
}
