#pragma once
// A disk seen in sectors a whole number of times larger than its own: a volume formatted
// with 4096-byte sectors (in a 4K enclosure) on a disk read in 512-byte ones is rebuilt
// in the sectors it counts in. Sector n is the disk's sectors n x scale .. n x scale +
// scale - 1; what follows the last whole one is not reachable.
#include <cstdint>

#include "disk/disk_sector.h"

class clScaledSectorDisk : public clSectorDisk {
public:
  // scale >= 1; the disk is not owned.
  clScaledSectorDisk(clSectorDisk& disk, std::uint32_t scale) : disk_(disk), scale_(scale == 0 ? 1 : scale) {}

  bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) override {
    return disk_.GetGeometry(tracksPerCylinder, sectorsPerTrack);
  }
  std::uint32_t GetSectorSize() override;
  std::uint64_t GetSectorCount() override { return disk_.GetSectorCount() / scale_; }
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override;
  bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) override;
  void CloseDevice() override { disk_.CloseDevice(); }
  // The table is the disk's own business, never a volume's.
  bool ClearDriveLayout(std::uint32_t) override { return false; }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override { return false; }
  std::int32_t DiskNumber() const override { return disk_.DiskNumber(); }
  bool IsRemoved() const override { return disk_.IsRemoved(); }

  clSectorDisk& inner() { return disk_; }
  std::uint32_t scale() const { return scale_; }

private:
  // The disk's LBA and count of a request, or false when they do not fit in 64 / 32 bits.
  bool Map(std::uint32_t lbaLow, std::uint32_t lbaHigh, std::uint32_t count, std::uint64_t& lba,
           std::uint32_t& sectors) const;

  clSectorDisk& disk_;
  std::uint32_t scale_;
};
