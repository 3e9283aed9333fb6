#pragma once
// A logical drive: a volume that carries a drive letter, bound to the physical disk it
// lies on or, for a CD-ROM volume, to its optical drive.
#include <cstdint>

#include "disk/disk_sector.h"
#include "devices/model/storage.h"

class clDisk;
class clOptical;

// The program's numbering of GetDriveTypeA results.
enum class DriveType : std::uint8_t {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  Cdrom = 5,
  Ramdisk = 6,
};
DriveType DriveTypeOf(std::uint32_t getDriveTypeResult);

// What the placement and the disk numbers answer while they are not known.
inline constexpr std::uint64_t kUnknownSector = ~std::uint64_t{0};
// Sectors of the letters A and B, which are never measured.
inline constexpr std::uint64_t kFloppySectors = 2880;

class clDrive : public clStorage {
public:
  clDrive() { kind = DeviceKind::Drive; }

  virtual std::uint64_t GetFreeBytes() { return 0; }
  // The parent disk while the drive is present and removable or fixed.
  virtual clDisk* GetDisk();
  virtual std::int32_t GetDiskNumber() { return -1; }
  // The parent optical drive while the drive is present and a CD-ROM.
  virtual clOptical* GetOptical();
  virtual std::int32_t GetCdromNumber() { return -1; }
  virtual void UpdateType() {}
  std::uint32_t GetSectorSize() override;
  // Tracks per cylinder for boot sectors.
  virtual std::uint16_t GetHeads();
  virtual std::uint64_t GetStartSector() { return kUnknownSector; }
  std::uint64_t GetSectorCount() override { return 0; }
  // Sector numbers are relative to the volume.
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override {
    return false;
  }
  bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) override {
    return false;
  }
  virtual bool FillSectors(std::uint64_t lba, std::uint32_t count, std::uint8_t value) {
    return Fill(lba, count, value);
  }

  // The stored path, else "X:" from the letter.
  const char* GetDevicePath() override;
  // "X:"; for a drive without letter the node's CM_DRP_DEVICEDESC, fetched once.
  const char* GetFriendlyName() override;
  // A disk or an optical drive of the same device number binds an unbound drive.
  bool Attach(clDevice* other) override;
  // The parent went away: the drive goes with it.
  bool Detach(clDevice* other) override;
  // The parent is released: the volume is flushed and closed.
  bool ReleaseFor(clDevice* other) override;
  bool IsMediaPresent() override { return mediaPresent; }
  void OnMediaArrived() override;
  void OnMediaRemoved() override;

  // The letters of floppy drives, which are never probed beyond their type.
  bool IsFloppyLetter() const { return letter == 'A' || letter == 'B'; }
  bool IsDiskType() const { return driveType == DriveType::Removable || driveType == DriveType::Fixed; }

  clStorage* parent = nullptr;  // the disk or optical drive the volume lies on; not owned
  DriveType driveType = DriveType::Unknown;
  bool mediaPresent = false;
  std::uint64_t totalBytes = 0;  // the last total size GetFreeBytes saw; 0 = no media
  std::uint32_t sectorSize = 0;  // 0 = not yet known
  char letter = 0;               // upper case; 0 = none

protected:
  // The volume's own tracks per cylinder; false when it does not tell.
  virtual bool QueryVolumeHeads(std::uint32_t& heads) { return false; }
  // Flushes the volume's buffers before its parent is released.
  virtual void Flush() {}

private:
  char letterPath_[3] = {};
  bool descriptionFetched_ = false;
};
