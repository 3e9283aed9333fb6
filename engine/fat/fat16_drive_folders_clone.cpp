/*
 * Supplies what a folder-by-folder clone needs to know about FAT16 and FAT12: the source geometry,
 * the planned destination, the root directory and the boot area. Both kinds keep their root in a
 * fixed region outside the clusters, so it is read and written as one block of rootDirBytes
 * instead of through a cluster chain. The FAT12 class at the end plans its own geometry and fills
 * its own boot record.
 */
#include "engine/fat/fat_folders_clone.h"

#include "base/byte_order.h"
#include "engine/volume/boot_record.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/volume/volume_kind.h"

std::uint32_t clFat16DriveFoldersClone::LoadSourceLayout() {
  clCloneDiskDriveRead& source = *process->source;
  // The FAT's entry width picks the kind to expect, so sourceFat must be set up before this call.
  // A boot sector that identifies as anything else is refused before the geometry is loaded.
  const std::uint8_t kind = sourceFat.bits() == 12 ? FS_FAT12 : FS_FAT16;
  if (IdentifyBootSector(source.bootSector) != kind) return CLONE_BAD_ARGUMENT;
  FatBootFacts facts;
  const std::uint32_t loaded = LoadFat1216Geometry(source.bootSector, source.geometry, &facts);
  if (loaded != CLONE_OK) return loaded;
  source.maxCluster = SourceMaxCluster(facts.maxCluster);
  return CLONE_OK;
}

bool clFat16DriveFoldersClone::PlanDestination(VolumeGeometry& geometry) { return PlanFat16Geometry(geometry); }

bool clFat16DriveFoldersClone::FillBootRecord(std::span<std::uint8_t> sector) {
  return FillFat16BootRecord(process->destination->geometry, sector);
}

bool clFat16DriveFoldersClone::ReadRootDirectory(Directory& out) {
  clCloneDiskDriveRead& source = *process->source;
  return ZeroFilled(source.geometry.rootDirBytes, out) && source.ReadRootDir(out);
}

bool clFat16DriveFoldersClone::NewRootBuffer(std::uint64_t, Directory& out) {
  // The source's size is ignored because this root cannot grow: the buffer is the destination's
  // whole root region, and the entries left zero mark the end of the directory.
  return ZeroFilled(process->destination->geometry.rootDirBytes, out);
}

std::uint32_t clFat16DriveFoldersClone::WriteRootDirectory(std::span<const std::uint8_t> root) {
  clFixedDiskDriveWrite& destination = *process->destination;
  if (!destination.WriteRootDir(root)) return Failed(CLONE_WRITE_ERROR);
  // Progress is counted after the root has been written, so CLONE_CANCELLED here does not mean
  // that the region is untouched.
  return CountWritten(process->step, destination.geometry.rootDirBytes) ? CLONE_OK : CLONE_CANCELLED;
}

std::uint32_t clFat16DriveFoldersClone::WriteBootArea() {
  std::span<std::uint8_t> area;
  const std::uint32_t prepared = PrepareBootArea(bootsec::kFat1216Drive, bootsec::kFat1216Label, area);
  if (prepared != CLONE_OK) return prepared;
  return FinishBootArea(area);
}

bool clFat12DriveFoldersClone::PlanDestination(VolumeGeometry& geometry) { return PlanFat12Geometry(geometry); }

bool clFat12DriveFoldersClone::FillBootRecord(std::span<std::uint8_t> sector) {
  return FillFat12BootRecord(process->destination->geometry, sector);
}
