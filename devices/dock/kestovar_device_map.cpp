#include "devices/dock/kestovar_device_map.h"

#include <utility>

#include "devices/model/drive_list.h"

clKestovarDeviceMap::clKestovarDeviceMap(clDockListHost* host, std::unique_ptr<clDeviceMapLists> lists)
    : host_(this, host),
      map_(std::make_unique<TclWinDiskDriveOpticalMap>(std::move(lists))),
      docks_(std::make_unique<clKestovarDeviceList>(&host_)),
      timer_(std::make_unique<clWindowTimer>(kRefreshInterval)) {}

clKestovarDeviceMap::~clKestovarDeviceMap() {
  timer_->SetEnabled(false);
  timer_.reset();
  docks_.reset();
  map_.reset();
}

bool clKestovarDeviceMap::Start() {
  if (!map_->StartMap()) return false;
  docks_->disks = map_->diskList;
  map_->ProcessChanges();
  return true;
}

void clKestovarDeviceMap::SetDeviceEvents(TclWinMap::DeviceEvent added, TclWinMap::DeviceEvent removed) {
  map_->OnDeviceAdded = std::move(added);
  map_->OnDeviceRemoved = std::move(removed);
}

os::Handle clKestovarDeviceMap::WindowHandle() const {
  return map_->Messages() ? map_->Messages()->GetHandle() : 0;
}

std::uint32_t clKestovarDeviceMap::NextMessageNumber() {
  return map_->Messages() ? map_->Messages()->NextMessageNumber() : 0;
}

clDriveList* clKestovarDeviceMap::Drives() const { return dynamic_cast<clDriveList*>(map_->driveList); }

clDisk* clKestovarDeviceMap::SystemDriveDisk() const {
  clDriveList* drives = Drives();
  clDrive* system = drives ? drives->systemDrive : nullptr;
  return system && !system->removed ? system->GetDisk() : nullptr;
}

char clKestovarDeviceMap::DriveLetterOfDisk(const clDisk* disk) const {
  clDriveList* drives = Drives();
  if (!drives || !disk) return 0;
  for (clDrive* d = drives->FirstDrive(); d; d = drives->NextDrive(d))
    if (!d->removed && d->letter != 0 && d->GetDisk() == disk) return d->letter;
  return 0;
}

// Without a drive list of its own (a map put together from other lists) the map leaves
// the drive questions to the controller.
clDisk* clKestovarDeviceMap::clHost::SystemDriveDisk() {
  if (map_->Drives()) return map_->SystemDriveDisk();
  return outer_ ? outer_->SystemDriveDisk() : nullptr;
}

char clKestovarDeviceMap::clHost::DriveLetterOfDisk(const clDisk* disk) {
  if (map_->Drives()) return map_->DriveLetterOfDisk(disk);
  return outer_ ? outer_->DriveLetterOfDisk(disk) : 0;
}

void clKestovarDeviceMap::clHost::SelectPage() {
  if (outer_) outer_->SelectPage();
}

void clKestovarDeviceMap::clHost::CancelConfirmationFor(std::int32_t diskNumber) {
  if (outer_) outer_->CancelConfirmationFor(diskNumber);
}

void clKestovarDeviceMap::clHost::AttachVolume(clDevice* volume) {
  if (outer_) outer_->AttachVolume(volume);
}

void clKestovarDeviceMap::clHost::DetachVolume(clDevice* volume) {
  if (outer_) outer_->DetachVolume(volume);
}

void clKestovarDeviceMap::clHost::HideDockLogos() {
  if (outer_) outer_->HideDockLogos();
}
