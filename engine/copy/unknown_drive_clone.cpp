#include "engine/copy/unknown_drive_clone.h"

#include <algorithm>
#include <limits>

#include "engine/copy/clone_result.h"

namespace {

constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// Only the partition remains; a raw copy has no file-system layout.
void ResetToRawUnits(VolumeGeometry& g) {
  VolumeGeometry raw;
  raw.bytesPerSector = g.bytesPerSector;
  raw.totalSectors = g.totalSectors;
  raw.mftRecordBytes = 0;
  raw.indexRecordBytes = 0;
  raw.clusterBytes = RAW_UNIT_BYTES;
  g = raw;
}

// The partition's size in bytes, or kMax64 when it cannot be counted in 64 bits.
std::uint64_t PartitionBytes(const VolumeGeometry& g) {
  if (g.bytesPerSector != 0 && g.totalSectors > kMax64 / g.bytesPerSector) return kMax64;
  return g.totalSectors * g.bytesPerSector;
}

}  // namespace

std::uint32_t clUnknownDriveClone::Prepare() {
  if (process == nullptr || !process->source || !process->destination) return CLONE_BAD_ARGUMENT;
  clCloneDiskDriveRead& source = *process->source;
  clFixedDiskDriveWrite& destination = *process->destination;
  if (source.geometry.totalSectors == 0 || source.geometry.bytesPerSector == 0) return CLONE_BAD_ARGUMENT;
  if (destination.geometry.bytesPerSector == 0) return CLONE_BAD_ARGUMENT;
  const std::uint64_t bytes = PartitionBytes(source.geometry);
  if (bytes == kMax64 || PartitionBytes(destination.geometry) < bytes) return CLONE_BAD_ARGUMENT;

  ResetToRawUnits(source.geometry);
  source.maxCluster = 0;
  ResetToRawUnits(destination.geometry);
  const std::uint64_t unitSectors = std::max<std::uint32_t>(1, RAW_UNIT_BYTES / destination.geometry.bytesPerSector);
  const std::uint64_t units = destination.geometry.totalSectors / unitSectors +
                              (destination.geometry.totalSectors % unitSectors != 0 ? 1 : 0);
  destination.usedClusters = static_cast<std::uint32_t>(std::min<std::uint64_t>(units, 0xFFFFFFFF));

  if (!destination.InvalidateBootSector()) return CLONE_WRITE_ERROR;
  AddReadTotal(process->step, bytes);
  AddWriteTotal(process->step, bytes);
  return CLONE_OK;
}

std::uint32_t clUnknownDriveClone::Run() {
  if (process == nullptr || !process->source) return CLONE_BAD_ARGUMENT;
  if (!process->destination ||
      process->source->geometry.clusterBytes != process->destination->geometry.clusterBytes) {
    return CLONE_WRITE_ERROR;
  }
  process->PrepareBuffer();
  if (!process->buffer) {
    process->ReleaseBuffer();
    return CLONE_NO_MEMORY;
  }
  StartStep(process->step);
  clReadOwnerScope owner(process->source->readOwner, {ReadOwnerKind::kRaw});
  std::uint32_t result = process->CopyRange(0, 0, PartitionBytes(process->source->geometry));
  if (result == CLONE_OK) {
    if (!process->WriteBoot(process->source->bootSector, 1) || !process->FlushWrites()) {
      result = CLONE_WRITE_ERROR;
    } else {
      FinishStep(process->step);
    }
  }
  process->ReleaseBuffer();
  return result;
}

