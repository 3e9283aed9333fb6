#pragma once
// The write channel family's base: a destination volume addressed in partition-relative
// sectors. Sector 0 of the volume is written only by the explicit boot-sector
// operations, so an interrupted clone leaves a volume no system mounts.
#include <cstdint>
#include <span>

#include "engine/volume/volume_geometry.h"

class clCustomDriveWrite {
public:
  clCustomDriveWrite(const clCustomDriveWrite&) = delete;
  clCustomDriveWrite& operator=(const clCustomDriveWrite&) = delete;
  virtual ~clCustomDriveWrite() = default;

  virtual bool Open() { return true; }
  virtual bool InvalidateBootSector() { return true; }
  virtual bool WriteRootDir(std::span<const std::uint8_t> buffer) { return true; }
  virtual bool WriteFats(std::span<const std::uint8_t> buffer) { return true; }
  virtual bool WriteReserved(std::span<const std::uint8_t> buffer, std::uint32_t count) { return true; }
  virtual bool WriteClusters(std::uint64_t cluster, std::span<const std::uint8_t> buffer, std::uint32_t sectors) {
    return true;
  }
  virtual bool WriteRaw(std::uint64_t sector, std::span<const std::uint8_t> buffer, std::uint32_t count) {
    return false;
  }

  VolumeGeometry geometry;
  std::uint64_t partitionStart = kUnsetStart;
  std::uint8_t biosDrive = 0x80;
  std::uint16_t heads = 0;
  std::uint32_t usedClusters = 0;  // clusters the destination volume has to hold

protected:
  clCustomDriveWrite() = default;
};

class clCustomSectorDriveWrite : public clCustomDriveWrite {
public:
  bool Open() override { return true; }
  bool InvalidateBootSector() override;
  bool WriteRootDir(std::span<const std::uint8_t> buffer) override;
  bool WriteFats(std::span<const std::uint8_t> buffer) override;
  bool WriteReserved(std::span<const std::uint8_t> buffer, std::uint32_t count) override;
  // Never writes sector 0: a cluster placed there loses its first sector.
  bool WriteClusters(std::uint64_t cluster, std::span<const std::uint8_t> buffer, std::uint32_t sectors) override;

protected:
  clCustomSectorDriveWrite() = default;
};
