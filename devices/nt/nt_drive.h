#pragma once
// A logical drive of the NT family: the volume itself is opened for its device name, its
// disk or CD-ROM number, its placement on the disk and its sectors.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/nt/volume_answers.h"
#include "devices/nt/win_drive.h"
#include "os/handle.h"

// Opens "\\.\" + name with the fallback of a user who may not open the system volume:
// read/write, then read-only. Invalid when both fail.
os::Handle OpenVolumeByName(const char* name);
// The volume's NT device name (IOCTL_MOUNTDEV_QUERY_DEVICE_NAME); none when not told.
std::optional<std::string> QueryVolumeDeviceName(os::Handle volume);
// The volume's disk extents, asked again with room for every extent when one did not fit.
std::vector<clDiskExtent> QueryDiskExtents(os::Handle volume);

class clNtDrive : public clWinDrive {
public:
  clNtDrive() = default;
  ~clNtDrive() override;

  // Besides the letter queries: the volume device name of every drive but a removable one.
  void Probe() override;
  void CloseDevice() override;
  clDisk* GetDisk() override;
  // FILE_DEVICE_DISK numbers only, else the first disk extent's; -1 for A and B.
  std::int32_t GetDiskNumber() override;
  // FILE_DEVICE_CD_ROM numbers only; -1 for A and B.
  std::int32_t GetCdromNumber() override;
  std::uint32_t GetSectorSize() override;
  // Measured once; unknown (all bits set, and 0 sectors) when the volume does not tell.
  std::uint64_t GetStartSector() override;
  std::uint64_t GetSectorCount() override;
  // Retried once on a fresh handle.
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override;
  bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) override;

  // The cached volume handle, opened first when needed: "X:" from the letter, the device
  // path for removable drives and drives without letter. Invalid when it cannot be opened.
  os::Handle OpenVolume();

  std::uint64_t startSector = kUnknownSector;
  std::uint64_t sectorCountMeasured = kUnknownSector;
  std::string volumeDeviceName;  // empty = not known

protected:
  bool QueryVolumeHeads(std::uint32_t& heads) override;
  void Flush() override;

private:
  void MeasurePlacement();
  std::int32_t DeviceNumberOfType(std::uint32_t deviceType, bool extentsFallback);

  os::Handle handle_ = os::kInvalidHandle;
};
