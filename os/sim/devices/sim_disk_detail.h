#pragma once
// What the disk areas of the simulated machine share among themselves (not for tests).
#include <cstdint>
#include <string>
#include <vector>

#include "os/handle.h"
#include "os/sim/devices/sim_disks.h"
#include "os/sim/devices/sim_hid.h"
#include "os/sim/devices/sim_volumes.h"

namespace os::sim::detail {
inline constexpr std::size_t kNoDisk = static_cast<std::size_t>(-1);

struct DeviceHandle {
  std::size_t disk = kNoDisk;  // index of the disk; kNoDisk for a proxy handle not yet bound
  bool proxy = false;
  std::uint32_t access = 0;
  std::string usbName;  // a USB controller or hub the handle reaches; empty for none
  std::size_t volume = kNoDisk;  // index of the volume when the handle reaches one
  std::size_t hid = kNoDisk;     // index of the HID device when the handle reaches one
};

// The open device handle, or none (a file, key or token handle, or a closed one).
DeviceHandle* FindDeviceHandle(os::Handle handle);
// The disk the handle reaches; none while a proxy handle is unbound.
SimDisk* DiskOf(const DeviceHandle& handle);
// The disk with this device path (as the program stores it, compared ignoring case).
SimDisk* PresentDiskByPath(const std::string& devicePath, std::size_t* index = nullptr);
// A proxy driver that builds its own request does not translate 32-bit ones; through it a
// 32-bit program on a 64-bit Windows has to send the 64-bit pass-through record. One that
// forwards the caller's request leaves the 32-bit record to the system's translation.
bool ExpectsWidePassThrough(const DeviceHandle& handle);
// The handle goes through a proxy driver that takes no pass-through record at all.
bool RefusesPassThrough(const DeviceHandle& handle);
bool ProxyInstalled();
bool SetupApiFails();
// A failed scripted open, or the reason the disk cannot be opened now; 0 when it can.
std::uint32_t OpenFailure(SimDisk& disk);

// Runs one CDB against the disk (the test's handler first); the request's answer and
// status are set.
void ExecuteScsi(SimDisk& disk, ScsiRequest& request);
// The disk's control requests (the handle's disk is bound).
bool DiskControl(SimDisk& disk, DeviceHandle& handle, std::uint32_t code, const std::vector<std::uint8_t>& in,
                 std::uint8_t* out, std::uint32_t outBytes, std::uint32_t& returned);
// The present volume named "X:" or by its device path (ignoring case), or none.
SimVolume* PresentVolumeByName(const std::string& name, std::size_t* index = nullptr);
SimVolume* VolumeOf(const DeviceHandle& handle);
// A failed scripted open of the volume for this access; 0 when it opens.
std::uint32_t VolumeOpenFailure(SimVolume& volume, std::uint32_t access);
bool VolumeTransfer(SimVolume& volume, const DeviceHandle& handle, bool write, std::uint64_t offset, void* buffer,
                    std::uint32_t count, std::uint32_t& done);
bool VolumeControl(SimVolume& volume, std::uint32_t code, const std::vector<std::uint8_t>& in, std::uint8_t* out,
                   std::uint32_t outBytes, std::uint32_t& returned);
// A mounted volume that is neither locked nor dismounted covers part of the bytes from
// offset on the disk: the system refuses the raw write.
bool RawWriteRefused(const SimDisk& disk, std::uint64_t offset, std::uint64_t count);
// FSCTL_LOCK_VOLUME, FSCTL_UNLOCK_VOLUME and FSCTL_DISMOUNT_VOLUME, on the volume handle.
bool IsMountRequest(std::uint32_t code);
bool VolumeMountControl(SimVolume& volume, os::Handle device, const DeviceHandle& handle, std::uint32_t code);
// The layout of the disk changed: its dismounted volumes are mounted again.
void RemountVolumesOn(std::int32_t diskNumber);
// The handle is closed: the volumes it locked are unlocked.
void ReleaseVolumeLocks(os::Handle handle);
SimHid* PresentHidByPath(const std::string& devicePath, std::size_t* index = nullptr);
SimHid* HidOf(const DeviceHandle& handle);
// Binding request of an unbound proxy handle.
bool ProxyControl(DeviceHandle& handle, std::uint32_t code, const std::vector<std::uint8_t>& in);
}  // namespace os::sim::detail
