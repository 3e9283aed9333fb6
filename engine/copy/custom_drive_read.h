#pragma once
// The read channel family's base: a source volume addressed in partition-relative
// sectors, with the layout-based reads built on one raw read.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/copy/extent_list.h"
#include "engine/copy/read_loss.h"
#include "engine/volume/volume_geometry.h"

class clCustomDriveRead {
public:
  clCustomDriveRead(const clCustomDriveRead&) = delete;
  clCustomDriveRead& operator=(const clCustomDriveRead&) = delete;
  virtual ~clCustomDriveRead() = default;

  virtual std::uint8_t DriveLetter() const { return 0; }
  virtual bool Open() { return false; }
  virtual bool ReadFat(std::span<std::uint8_t> buffer) { return false; }
  virtual bool ReadRootDir(std::span<std::uint8_t> buffer) { return false; }
  virtual bool ReadReserved(std::span<std::uint8_t> buffer) { return false; }
  // sector is relative to the data area.
  virtual bool ReadData(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) { return false; }
  // sector is relative to the partition.
  virtual bool ReadRaw(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) { return false; }

  VolumeGeometry geometry;
  std::uint8_t fsKind = 0;                // FsKind of the boot sector read by Open
  std::vector<std::uint8_t> bootSector;   // one sector; sized by Open
  std::uint32_t maxCluster = 0;           // FAT: number of FAT entries - 1
  std::u16string pathBuffer;              // full path of the entry being copied, for the caption
  ExtentList mftExtents;                  // NTFS: where the MFT's data lies
  std::uint32_t mftRecordCount = 0;       // NTFS
  clReadOwner readOwner;                  // what is being read now, set by the strategy

protected:
  clCustomDriveRead() = default;
  // Sizes bootSector to one sector; false when that is impossible.
  bool PrepareBootSector();
};

class clCustomSectorDriveRead : public clCustomDriveRead {
public:
  bool Open() override;
  bool ReadFat(std::span<std::uint8_t> buffer) override;
  bool ReadRootDir(std::span<std::uint8_t> buffer) override;
  bool ReadReserved(std::span<std::uint8_t> buffer) override;
  bool ReadData(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override;

protected:
  clCustomSectorDriveRead() = default;
};
