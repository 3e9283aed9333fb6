#include "devices/model/drive.h"

#include "devices/model/disk.h"
#include "devices/map/node_property.h"
#include "devices/model/optical.h"
#include "os/volume.h"

DriveType DriveTypeOf(std::uint32_t result) {
  switch (result) {
    case os::kDriveNoRootDir: return DriveType::NoRootDir;
    case os::kDriveRemovable: return DriveType::Removable;
    case os::kDriveFixed: return DriveType::Fixed;
    case os::kDriveRemote: return DriveType::Remote;
    case os::kDriveCdrom: return DriveType::Cdrom;
    case os::kDriveRamdisk: return DriveType::Ramdisk;
    default: return DriveType::Unknown;
  }
}

clDisk* clDrive::GetDisk() {
  if (removed || !IsDiskType() || !parent || parent->kind != DeviceKind::Disk) return nullptr;
  return static_cast<clDisk*>(parent);
}

clOptical* clDrive::GetOptical() {
  if (removed || driveType != DriveType::Cdrom || !parent || parent->kind != DeviceKind::Optical) return nullptr;
  return static_cast<clOptical*>(parent);
}

std::uint32_t clDrive::GetSectorSize() {
  if (sectorSize == 0) sectorSize = 512;
  return sectorSize;
}

std::uint16_t clDrive::GetHeads() {
  if (!IsDiskType()) return 0;
  if (clDisk* disk = GetDisk()) {
    std::uint32_t heads = 0, sectorsPerTrack = 0;
    if (disk->GetGeometry(heads, sectorsPerTrack) && heads != 0 && heads <= 0xFFFF)
      return static_cast<std::uint16_t>(heads);
  }
  std::uint32_t heads = 0;
  if (QueryVolumeHeads(heads) && heads != 0 && heads <= 0xFFFF) return static_cast<std::uint16_t>(heads);
  return kDefaultHeads;
}

const char* clDrive::GetDevicePath() {
  if (!devicePath.empty()) return devicePath.c_str();
  if (letter == 0) return nullptr;
  letterPath_[0] = letter;
  letterPath_[1] = ':';
  letterPath_[2] = '\0';
  return letterPath_;
}

const char* clDrive::GetFriendlyName() {
  if (letter != 0) {
    letterPath_[0] = letter;
    letterPath_[1] = ':';
    letterPath_[2] = '\0';
    return letterPath_;
  }
  if (!descriptionFetched_) {
    descriptionFetched_ = true;
    friendlyName = NodePropertyText(devInst, os::kCmDrpDeviceDesc);
  }
  return friendlyName.empty() ? nullptr : friendlyName.c_str();
}

bool clDrive::Attach(clDevice* other) {
  if (!other || parent) return false;
  if (other->kind == DeviceKind::Disk) {
    if (IsFloppyLetter() || !IsDiskType()) return false;
    const std::int32_t number = GetDiskNumber();
    if (number == -1) {
      // Told again once the volume answers.
      announced = false;
      return false;
    }
    other->UpdateDeviceNumber();
    if (other->deviceNumber != number) return false;
  } else if (other->kind == DeviceKind::Optical) {
    if (driveType != DriveType::Cdrom) return false;
    const std::int32_t number = GetCdromNumber();
    if (number == -1) return false;
    other->UpdateDeviceNumber();
    if (other->deviceNumber != number) return false;
  } else {
    return false;
  }
  parent = static_cast<clStorage*>(other);
  announced = false;
  return true;
}

bool clDrive::Detach(clDevice* other) {
  if (!other || other != parent) return false;
  parent = nullptr;
  SetRemoved(true);
  return true;
}

bool clDrive::ReleaseFor(clDevice* other) {
  if (!other || other != parent) return false;
  Flush();
  CloseDevice();
  return true;
}

void clDrive::OnMediaArrived() {
  mediaPresent = true;
  if (parent) parent->OnMediaArrived();
}

void clDrive::OnMediaRemoved() {
  mediaPresent = false;
  totalBytes = 0;
  if (parent) parent->OnMediaRemoved();
}
