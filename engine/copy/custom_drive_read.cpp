/*
 * Turns the layout held in geometry into partition-relative sector ranges and passes each to the
 * ReadRaw of a derived channel. The sector size must be set before Open, which reads sector 0 and
 * derives fsKind from it.
 */
#include "engine/copy/custom_drive_read.h"

#include <new>

#include "engine/volume/volume_kind.h"

bool clCustomDriveRead::PrepareBootSector() {
  if (geometry.bytesPerSector == 0) return false;
  if (bootSector.size() == geometry.bytesPerSector) return true;
  try {
    bootSector.assign(geometry.bytesPerSector, 0);
  } catch (const std::bad_alloc&) {
    bootSector.clear();
    return false;
  }
  return true;
}

bool clCustomSectorDriveRead::Open() {
  if (!PrepareBootSector()) return false;
  if (!ReadRaw(0, bootSector, 1)) return false;
  fsKind = IdentifyBootSector(bootSector);
  return true;
}

bool clCustomSectorDriveRead::ReadFat(std::span<std::uint8_t> buffer) {
  // Zero can stand for "no FAT" because sector 0 is the boot sector.
  if (geometry.fat1Sector == 0 || geometry.fatBytes == 0) return false;
  return ReadRaw(geometry.fat1Sector, buffer, geometry.SectorsIn(geometry.fatBytes));
}

bool clCustomSectorDriveRead::ReadRootDir(std::span<std::uint8_t> buffer) {
  const std::uint32_t count = geometry.SectorsIn(geometry.rootDirBytes);
  if (geometry.rootDirSector == 0 || count == 0) return false;
  return ReadRaw(geometry.rootDirSector, buffer, count);
}

bool clCustomSectorDriveRead::ReadReserved(std::span<std::uint8_t> buffer) {
  if (geometry.reservedSectors == 0) return false;
  return ReadRaw(0, buffer, geometry.reservedSectors);
}

// Only this read takes a position from its caller, so it checks the range first: sector 10 with
// dataSector 100 is read from partition sector 110.
bool clCustomSectorDriveRead::ReadData(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
  if (!RangeFits(sector, geometry.dataSector, count, geometry.totalSectors)) return false;
  return ReadRaw(sector + geometry.dataSector, buffer, count);
}
