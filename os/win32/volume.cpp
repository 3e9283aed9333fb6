#include "os/volume.h"

#include <windows.h>
#include <winioctl.h>
#include <ntddcdrm.h>
#include <ddk/mountmgr.h>

// The portable code sends these numbers; they must be the system's own.
static_assert(os::kDriveRemovable == DRIVE_REMOVABLE && os::kDriveFixed == DRIVE_FIXED &&
              os::kDriveCdrom == DRIVE_CDROM && os::kDriveRamdisk == DRIVE_RAMDISK);
static_assert(os::kFileDeviceCdRom == FILE_DEVICE_CD_ROM && os::kFileDeviceDisk == FILE_DEVICE_DISK);
static_assert(os::kIoctlVolumeGetVolumeDiskExtents == IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS);
static_assert(os::kIoctlDiskGetPartitionInfo == IOCTL_DISK_GET_PARTITION_INFO);
static_assert(os::kIoctlDiskGetPartitionInfoEx == IOCTL_DISK_GET_PARTITION_INFO_EX);
static_assert(os::kIoctlCdromGetDriveGeometry == IOCTL_CDROM_GET_DRIVE_GEOMETRY);
static_assert(os::kIoctlMountdevQueryDeviceName == IOCTL_MOUNTDEV_QUERY_DEVICE_NAME);
static_assert(os::kFsctlLockVolume == FSCTL_LOCK_VOLUME && os::kFsctlUnlockVolume == FSCTL_UNLOCK_VOLUME &&
              os::kFsctlDismountVolume == FSCTL_DISMOUNT_VOLUME);
static_assert(os::kErrorNotLocked == ERROR_NOT_LOCKED);
#if !defined(_WIN64)
static_assert(sizeof(PARTITION_INFORMATION_EX) == 144);
static_assert(sizeof(VOLUME_DISK_EXTENTS) == 32);
#endif

namespace os {
std::uint32_t GetLogicalDrives() { return ::GetLogicalDrives(); }

std::uint32_t GetDriveTypeA(const char* root) { return ::GetDriveTypeA(root); }

bool GetDiskFreeSpaceExA(const char* root, std::uint64_t* freeToCaller, std::uint64_t* totalBytes,
                         std::uint64_t* totalFree) {
  // The system writes to locals, which lets the caller pass null for a number it does not need and
  // keeps its variables untouched when the call fails.
  ULARGE_INTEGER a{}, b{}, c{};
  // No drive prompts the user for a missing disc or diskette.
  const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS);
  const BOOL ok = ::GetDiskFreeSpaceExA(root, &a, &b, &c);
  ::SetErrorMode(previous);
  if (!ok) return false;
  if (freeToCaller) *freeToCaller = a.QuadPart;
  if (totalBytes) *totalBytes = b.QuadPart;
  if (totalFree) *totalFree = c.QuadPart;
  return true;
}

bool GetVolumeInformationA(const char* root, char* label, std::uint32_t labelSize, char* fileSystem,
                           std::uint32_t fileSystemSize) {
  const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS);
  // A null label or fileSystem goes with size 0, so either text can be left out. Serial number,
  // name length and flags are not asked for.
  const BOOL ok = ::GetVolumeInformationA(root, label, label ? labelSize : 0, nullptr, nullptr, nullptr, fileSystem,
                                          fileSystem ? fileSystemSize : 0);
  ::SetErrorMode(previous);
  return ok != FALSE;
}

// The result is the system's count of characters stored in target, 0 on failure.
std::uint32_t QueryDosDeviceA(const char* deviceName, char* target, std::uint32_t targetSize) {
  return ::QueryDosDeviceA(deviceName, target, targetSize);
}

bool FlushFileBuffers(Handle file) { return ::FlushFileBuffers(reinterpret_cast<HANDLE>(file)) != FALSE; }
}  // namespace os
