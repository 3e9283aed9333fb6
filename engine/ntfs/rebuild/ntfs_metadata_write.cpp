// The end of an NTFS walk: the tables built in memory go to their clusters, and the boot
// sector (backup first, the volume's first sector last) makes the volume whole.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/byte_order.h"
#include "engine/volume/boot_record.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_record.h"

std::uint32_t clNtfsDriveFoldersClone::WriteMetadata() {
  clFixedDiskDriveWrite& destination = *process->destination;
  const VolumeGeometry& d = destination.geometry;
  clStep* step = process->step;
  if (!process->WriteDestinationClusters(bitmapCluster, process->clusterBitmap, bitmapClusters, step) ||
      !process->WriteDestinationClusters(mftBitmapCluster, newMftBitmap, mftBitmapClusters, step)) {
    return Failed(CLONE_WRITE_ERROR);
  }
  // What of the MFT is still in memory, and every record never made, goes out in one
  // ascending sweep; the mirror repeats its first records, which never left memory.
  if (const std::uint32_t r = newMft.Flush(); r != CLONE_OK) return Failed(r);
  std::vector<std::uint8_t> mirror;
  if (const std::uint32_t r = newMft.HeadBytes(mirrorClusters * d.clusterBytes, mirror); r != CLONE_OK) return r;
  if (!process->WriteDestinationClusters(mirrorCluster, mirror, mirrorClusters, step)) return Failed(CLONE_WRITE_ERROR);

  std::vector<std::uint8_t> boot;
  try {
    boot.assign(d.bytesPerSector, 0);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  const std::vector<std::uint8_t>& from = process->source->bootSector;
  std::memcpy(boot.data(), from.data(), std::min(boot.size(), from.size()));
  FillBootPlacement(destination, boot, 0);
  if (!FillNtfsBootRecord(d, boot, mftCluster, mirrorCluster)) return CLONE_WRITE_ERROR;
  // The partition's last sector, outside the volume, holds the backup the tools check.
  if (!process->WriteDestinationRaw(d.totalSectors - 1, boot, 1) && !destination.WriteRaw(d.totalSectors - 1, boot, 1)) return Failed(CLONE_WRITE_ERROR);
  if (!process->WriteBoot(boot, 1)) return Failed(CLONE_WRITE_ERROR);
  return CountWritten(step, 2ull * d.bytesPerSector) ? CLONE_OK : CLONE_CANCELLED;
}
