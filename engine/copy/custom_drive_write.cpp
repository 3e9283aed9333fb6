/*
 * Writes the layout areas of a destination volume through the WriteRaw of a derived channel, at
 * positions taken from geometry. InvalidateBootSector zeroes sector 0 and WriteClusters steps
 * around it, so cluster data cannot put a boot sector back.
 */
#include "engine/copy/custom_drive_write.h"

#include <new>
#include <vector>

bool clCustomSectorDriveWrite::InvalidateBootSector() {
  if (geometry.bytesPerSector == 0) return false;
  std::vector<std::uint8_t> zeros;
  try {
    zeros.assign(geometry.bytesPerSector, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return WriteRaw(0, zeros, 1);
}

bool clCustomSectorDriveWrite::WriteRootDir(std::span<const std::uint8_t> buffer) {
  const std::uint32_t count = geometry.SectorsIn(geometry.rootDirBytes);
  if (geometry.rootDirSector == 0 || count == 0) return false;
  return WriteRaw(geometry.rootDirSector, buffer, count);
}

bool clCustomSectorDriveWrite::WriteFats(std::span<const std::uint8_t> buffer) {
  const std::uint32_t count = geometry.SectorsIn(geometry.fatBytes);
  if (geometry.fat1Sector == 0 || count == 0) return false;
  if (!WriteRaw(geometry.fat1Sector, buffer, count)) return false;
  // A fat2Sector of zero means a single FAT, and the first write alone is then success.
  return geometry.fat2Sector == 0 || WriteRaw(geometry.fat2Sector, buffer, count);
}

bool clCustomSectorDriveWrite::WriteReserved(std::span<const std::uint8_t> buffer, std::uint32_t count) {
  return WriteRaw(0, buffer, count);
}

bool clCustomSectorDriveWrite::WriteClusters(std::uint64_t cluster, std::span<const std::uint8_t> buffer,
                                             std::uint32_t sectors) {
  const std::uint64_t s = geometry.ClusterToSector(cluster);
  if (s == kNoSector || !RangeFits(s, 0, sectors, geometry.totalSectors)) return false;
  if (s != 0) return WriteRaw(s, buffer, sectors);
  // Nothing is left once the first sector is dropped.
  if (sectors <= 1) return true;
  // Taking a subspan that starts past the end is undefined, hence the check. For 8 sectors of 512
  // bytes, bytes 0 to 511 are dropped and 7 sectors are written from sector 1.
  if (buffer.size() < geometry.bytesPerSector) return false;
  return WriteRaw(1, buffer.subspan(geometry.bytesPerSector), sectors - 1);
}
