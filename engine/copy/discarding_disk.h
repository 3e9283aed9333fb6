#pragma once
// A disk that takes every write and keeps none: what a destination channel is bound to
// while a copy is only being prepared, so that no check can change the real destination.
// Sizes and geometry are the real disk's; reads fail, as nothing prepared may depend on
// what the destination holds.
#include <cstdint>

#include "disk/disk_sector.h"

class clDiscardingDisk : public clSectorDisk {
public:
  explicit clDiscardingDisk(clSectorDisk& real) : real_(real) {}

  bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) override {
    return real_.GetGeometry(tracksPerCylinder, sectorsPerTrack);
  }
  std::uint32_t GetSectorSize() override { return real_.GetSectorSize(); }
  std::uint64_t GetSectorCount() override { return real_.GetSectorCount(); }
  bool ReadSectors(std::uint32_t, std::uint32_t, void*, std::uint32_t count) override { return count == 0; }
  bool WriteSectors(std::uint32_t, std::uint32_t, const void*, std::uint32_t) override { return true; }
  bool FillSectors(std::uint64_t, std::uint32_t count, std::uint8_t) override { return count != 0; }
  void CloseDevice() override {}
  bool ClearDriveLayout(std::uint32_t) override { return true; }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override { return true; }
  std::int32_t DiskNumber() const override { return real_.DiskNumber(); }
  bool IsRemoved() const override { return real_.IsRemoved(); }

private:
  clSectorDisk& real_;
};
