#pragma once
// A physical disk of the NT family, reached by its interface path directly or, for a user
// who may not open the system volume, through the raw-device proxy driver when the disk
// is the clone dock's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/model/retry_wait.h"
#include "devices/nt/volume_locks.h"
#include "devices/nt/win_disk.h"
#include "os/handle.h"

// Further attempts of a failed write, and the pause before each.
inline constexpr std::uint32_t kWriteRetries = 3;
inline constexpr std::uint32_t kWriteRetryPauseMs = 1500;
// The sector size when the disk tells none.
inline constexpr std::uint32_t kDefaultSectorSize = 512;
// "\\.\" and the path are formatted in a buffer of this size; a longer name is not opened.
inline constexpr std::size_t kDeviceNameBytes = 1024;

// The open test of a device path: it opens read/write, else read-only, else it counts as
// there when it was refused for access.
bool PassesOpenTest(const char* devicePath);

class clNtDisk : public clWinDisk {
public:
  clNtDisk() = default;
  ~clNtDisk() override;

  // Creates the SCSI object, chooses direct or proxy access, reads the SCSI address, the
  // device number, the storage descriptor (bus kind, ATA object) and the write protection.
  // The proxy is taken only by a user's disk that hangs on a USB device with the dock's
  // ids: the dock recognition needs it, and the dock list gives it up again for a disk
  // that does not become a member.
  void Probe() override;
  // Proxy access when wanted and the process lacks raw access; direct otherwise.
  void SetProxyAccess(bool wanted) override;
  // The OS device number of the disk, kept as it was when the request fails.
  void UpdateDeviceNumber() override;
  // Removed unless the path still opens (or is refused for access); a disk without a path
  // stays while its device node is in the device tree.
  void CheckPresent() override;
  void CloseDevice() override;
  void RefreshMedia() override;
  const char* GetVendor() override;
  const char* GetProduct() override;
  const char* GetRevision() override;

  bool GetGeometry(std::uint32_t& tracksPerCylinderOut, std::uint32_t& sectorsPerTrackOut) override;
  // READ CAPACITY, else the geometry's BytesPerSector (0 when it says 0); 512, not kept,
  // when neither answers.
  std::uint32_t GetSectorSize() override;
  // The length in bytes / sector size, else READ CAPACITY; 0 when unknown.
  std::uint64_t GetSectorCount() override;
  // Retried once on a fresh handle.
  bool ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) override;
  // Retried kWriteRetries times, each on a fresh handle after kWriteRetryPauseMs.
  bool WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) override;
  bool ClearDriveLayout(std::uint32_t signature) override;
  bool WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                        std::uint32_t bytesPerSectorOfEntries) override;
  // FlushFileBuffers on the disk's handle: the disk's write cache is written out, and a
  // write it cannot put down fails here.
  bool Flush() override;
  // The volumes of the disk (by its device number) locked and dismounted, through the
  // proxy where the disk is reached through it; held past CloseDevice.
  bool DismountVolumes(std::string& refused) override;
  void ReleaseVolumes() override;

  // The cached handle, opened first when needed; invalid for a disk without a path or
  // when the open fails (tried again at the next call).
  os::Handle OpenHandle();
  // The storage descriptor kept by Probe; empty when the query failed.
  const std::vector<std::uint8_t>& Descriptor() const { return descriptor_; }

  bool openThroughProxy = false;
  clRetryWait* retryWait = nullptr;  // not owned; null = the system's sleep

private:
  bool Transfer(bool write, std::uint64_t lba, std::uint32_t sectorSize, void* buffer, std::uint32_t count);
  bool SetLayout(const std::vector<std::uint8_t>& request);
  bool IsWritable();

  os::Handle handle_ = os::kInvalidHandle;
  clVolumeLocks volumeLocks_;
  std::vector<std::uint8_t> descriptor_;
  std::optional<std::string> vendor_, product_, revision_;
};
