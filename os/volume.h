#pragma once
// Logical drives and volumes: the drive-letter mask, what kind of drive a letter is, free
// space, labels, DOS device targets, and the control codes volumes answer.
#include <cstdint>

#include "os/handle.h"

namespace os {
// GetDriveTypeA results.
inline constexpr std::uint32_t kDriveUnknown = 0;
inline constexpr std::uint32_t kDriveNoRootDir = 1;
inline constexpr std::uint32_t kDriveRemovable = 2;
inline constexpr std::uint32_t kDriveFixed = 3;
inline constexpr std::uint32_t kDriveRemote = 4;
inline constexpr std::uint32_t kDriveCdrom = 5;
inline constexpr std::uint32_t kDriveRamdisk = 6;

// STORAGE_DEVICE_NUMBER DeviceType values.
inline constexpr std::uint32_t kFileDeviceCdRom = 2;
inline constexpr std::uint32_t kFileDeviceDisk = 7;

inline constexpr std::uint32_t kIoctlMountdevQueryDeviceName = 0x004D0008;
inline constexpr std::uint32_t kIoctlVolumeGetVolumeDiskExtents = 0x00560000;
inline constexpr std::uint32_t kIoctlDiskGetPartitionInfo = 0x00074004;
inline constexpr std::uint32_t kIoctlDiskGetPartitionInfoEx = 0x00070048;
inline constexpr std::uint32_t kIoctlCdromGetDriveGeometry = 0x0002404C;
// File-system requests on a volume handle opened for reading and writing. Since Vista a
// raw write through the disk into a mounted volume is refused unless that volume is
// locked or dismounted; closing the handle that locked a volume unlocks it.
inline constexpr std::uint32_t kFsctlLockVolume = 0x00090018;
inline constexpr std::uint32_t kFsctlUnlockVolume = 0x0009001C;
inline constexpr std::uint32_t kFsctlDismountVolume = 0x00090020;

// Bit 0 = A ... bit 25 = Z; 0 on failure.
std::uint32_t GetLogicalDrives();
// root is "X:\".
std::uint32_t GetDriveTypeA(const char* root);
// Any of the outputs may be none.
bool GetDiskFreeSpaceExA(const char* root, std::uint64_t* freeToCaller, std::uint64_t* totalBytes,
                         std::uint64_t* totalFree);
// The label (and file-system name) as zero-terminated texts cut to their buffers; either
// buffer may be none.
bool GetVolumeInformationA(const char* root, char* label, std::uint32_t labelSize, char* fileSystem,
                           std::uint32_t fileSystemSize);
// The target of a DOS device name ("X:") as a multi-string; the characters stored, 0 on
// failure (kErrorInsufficientBuffer when it does not fit).
std::uint32_t QueryDosDeviceA(const char* deviceName, char* target, std::uint32_t targetSize);
bool FlushFileBuffers(Handle file);
}  // namespace os
