#pragma once
// A read channel on one partition of a disk reached through the disk sector interface.
#include <cstdint>
#include <span>

#include "disk/disk_sector.h"
#include "engine/copy/custom_drive_read.h"

class clDiskDriveRead : public clCustomSectorDriveRead {
public:
  clDiskDriveRead() = default;

  std::uint8_t DriveLetter() const override { return driveLetter; }
  // Refuses anything outside the bound partition or larger than the buffer.
  bool ReadRaw(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override;

  // Stores the disk (not owned) and the partition; the sector size comes from the disk.
  void Bind(clSectorDisk* disk, std::uint64_t firstLba, std::uint64_t length);

  std::uint8_t driveLetter = 0;          // where the source volume is mounted; 0 if nowhere
  clSectorDisk* disk = nullptr;          // not owned
  std::uint64_t partitionStart = kUnsetStart;

protected:
  // The common preconditions of every transfer: a bound disk and a request inside the
  // partition that fits the buffer.
  bool CanTransfer(std::uint64_t sector, std::size_t bufferBytes, std::uint32_t count) const;
};
