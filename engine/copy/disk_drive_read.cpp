#include "engine/copy/disk_drive_read.h"

#include <limits>

void clDiskDriveRead::Bind(clSectorDisk* newDisk, std::uint64_t firstLba, std::uint64_t length) {
  disk = newDisk;
  partitionStart = firstLba;
  if (disk != nullptr) geometry.bytesPerSector = disk->GetSectorSize();
  geometry.totalSectors = length;
}

bool clDiskDriveRead::CanTransfer(std::uint64_t sector, std::size_t bufferBytes, std::uint32_t count) const {
  if (disk == nullptr || partitionStart == kUnsetStart || geometry.bytesPerSector == 0) return false;
  if (std::uint64_t{count} * geometry.bytesPerSector > bufferBytes) return false;
  if (!RangeFits(sector, 0, count, geometry.totalSectors)) return false;
  return RangeFits(partitionStart, sector, count, std::numeric_limits<std::uint64_t>::max());
}

bool clDiskDriveRead::ReadRaw(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
  if (count == 0 || !CanTransfer(sector, buffer.size(), count)) return false;
  return disk->Read(partitionStart + sector, buffer.data(), count);
}
