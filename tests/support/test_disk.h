#pragma once
// The common ground of the in-memory disks that tests and fuzzers build: a fixed size and
// geometry, no partition-table calls, never removed. A disk says only how its sectors are
// read and written, by 64-bit LBA.
#include <cstdint>

#include "disk/disk_sector.h"

class clTestDisk : public clSectorDisk {
public:
  clTestDisk(std::uint64_t sectors, std::uint32_t sectorSize, std::int32_t number = 0)
      : sectorCount(sectors), sectorBytes(sectorSize), diskNumber(number) {}

  bool GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) override {
    tracksPerCylinder = 255;
    sectorsPerTrack = 63;
    return true;
  }
  std::uint32_t GetSectorSize() override { return sectorBytes; }
  std::uint64_t GetSectorCount() override { return sectorCount; }
  bool ReadSectors(std::uint32_t low, std::uint32_t high, void* buffer, std::uint32_t count) final {
    return ReadAt((std::uint64_t{high} << 32) | low, buffer, count);
  }
  bool WriteSectors(std::uint32_t low, std::uint32_t high, const void* buffer, std::uint32_t count) final {
    return WriteAt((std::uint64_t{high} << 32) | low, buffer, count);
  }
  void CloseDevice() override {}
  bool ClearDriveLayout(std::uint32_t) override { return false; }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override { return false; }
  std::int32_t DiskNumber() const override { return diskNumber; }
  bool IsRemoved() const override { return false; }

protected:
  virtual bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) = 0;
  virtual bool WriteAt(std::uint64_t lba, const void* buffer, std::uint32_t count) = 0;
  // The range lies on the disk (no wrap).
  bool OnDisk(std::uint64_t lba, std::uint32_t count) const { return lba <= sectorCount && count <= sectorCount - lba; }

  std::uint64_t sectorCount;
  std::uint32_t sectorBytes;
  std::int32_t diskNumber;
};
