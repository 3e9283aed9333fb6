#include "devices/nt/win_drive.h"

#include <cstring>

#include "devices/model/disk.h"
#include "os/volume.h"

bool clWinDrive::RootPath(char (&root)[4]) const {
  if (letter == 0) return false;
  root[0] = letter;
  root[1] = ':';
  root[2] = '\\';
  root[3] = '\0';
  return true;
}

void clWinDrive::Probe() {
  dosTarget.clear();
  if (const char* name = GetDevicePath()) {
    char target[kDosTargetChars] = {};
    if (os::QueryDosDeviceA(name, target, sizeof target) != 0) {
      target[sizeof target - 1] = '\0';
      dosTarget = target;
    }
  }
  char root[4];
  if (RootPath(root)) driveType = DriveTypeOf(os::GetDriveTypeA(root));
  if (driveType == DriveType::Fixed) mediaPresent = true;
}

void clWinDrive::UpdateType() {
  char root[4];
  if (IsFloppyLetter() || !RootPath(root)) return;
  const DriveType now = DriveTypeOf(os::GetDriveTypeA(root));
  if (now != driveType) SetRemoved(true);
}

std::uint64_t clWinDrive::GetFreeBytes() {
  char root[4];
  std::uint64_t freeToCaller = 0, total = 0, totalFree = 0;
  if (!RootPath(root) || !os::GetDiskFreeSpaceExA(root, &freeToCaller, &total, &totalFree)) {
    mediaPresent = false;
    totalBytes = 0;
    return 0;
  }
  mediaPresent = true;
  if (total != totalBytes) {
    totalBytes = total;
    // Another medium in the same drive: the disk's measured size no longer holds.
    if (parent && parent->kind == DeviceKind::Disk) static_cast<clDisk*>(parent)->RefreshMedia();
  }
  return totalFree;
}

std::string clWinDrive::GetLabel() {
  char root[4];
  char label[kVolumeLabelBytes] = {};
  if (!RootPath(root) || !os::GetVolumeInformationA(root, label, sizeof label, nullptr, 0)) return {};
  label[sizeof label - 1] = '\0';
  return label;
}
