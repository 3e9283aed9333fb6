#pragma once
// A write channel on one partition of a physical destination disk.
#include <cstdint>
#include <span>

#include "disk/disk_sector.h"
#include "engine/copy/custom_drive_write.h"

class clFixedDiskDriveWrite : public clCustomSectorDriveWrite {
public:
  clFixedDiskDriveWrite() = default;

  // Refuses anything outside the bound partition or larger than the buffer, so a bad
  // layout can never spill into the next partition.
  bool WriteRaw(std::uint64_t sector, std::span<const std::uint8_t> buffer, std::uint32_t count) override;

  // Stores the disk (not owned) and the partition; sector size and heads come from the disk.
  void Bind(clSectorDisk* disk, std::uint64_t firstLba, std::uint64_t length);

  clSectorDisk* disk = nullptr;  // not owned
};
