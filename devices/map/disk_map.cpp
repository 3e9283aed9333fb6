#include "devices/map/disk_map.h"

#include "common/system/os_version.h"
#include "devices/map/device_notification.h"
#include "devices/model/hid_list.h"

namespace {
// Adds the list to the tree; false for none.
bool Append(clDeviceTree* tree, clDeviceList* list) {
  if (!list) return false;
  tree->AddList(list);
  return true;
}
}  // namespace

bool TclWinUsbHidMap::CreateLists() {
  if (!TclWinUsbMap::CreateLists()) return false;
  hidList = Lists().CreateHidList();
  return Append(Tree(), hidList);
}

void TclWinUsbHidMap::RegisterNotifications() {
  TclWinUsbMap::RegisterNotifications();
  // The class the HID library names is the one its devices arrive under.
  const auto* hid = dynamic_cast<const clWinHidList*>(hidList);
  const os::Guid& hidClass = hid && hid->hasHidGuid ? hid->hidGuid : kGuidDevInterfaceHid;
  RegisterInterfaceNotification(Messages()->GetHandle(), hidClass, hidList);
}

bool TclWinDiskMap::CreateLists() {
  if (!TclWinUsbHidMap::CreateLists()) return false;
  diskList = Lists().CreateDiskList();
  return Append(Tree(), diskList);
}

void TclWinDiskMap::RegisterNotifications() {
  TclWinUsbHidMap::RegisterNotifications();
  if (IsNtFamily()) RegisterInterfaceNotification(Messages()->GetHandle(), os::kGuidDevInterfaceDisk, diskList);
}

bool TclWinDiskDriveMap::CreateLists() {
  if (!TclWinDiskMap::CreateLists()) return false;
  const DriveListParts parts = Lists().CreateDriveList();
  if (!parts.actions) {
    delete parts.list;
    return false;
  }
  driveList = parts.list;
  driveActions = parts.actions;
  return Append(Tree(), driveList);
}

void TclWinDiskDriveMap::Arrival(const DeviceChange& change) {
  if (change.kind == DeviceChangeKind::Volume)
    driveActions->AddByMask(change.value);
  else if (change.kind == DeviceChangeKind::VolumeMedia)
    driveActions->MediaArrivedByMask(change.value);
  else
    TclWinDiskMap::Arrival(change);
}

void TclWinDiskDriveMap::RemovalComplete(const DeviceChange& change) {
  if (change.kind == DeviceChangeKind::Volume)
    driveActions->MarkRemovedByMask(change.value);
  else if (change.kind == DeviceChangeKind::VolumeMedia)
    driveActions->MediaRemovedByMask(change.value);
  else
    TclWinDiskMap::RemovalComplete(change);
}

void TclWinDiskDriveMap::RemovalRequested(const DeviceChange& change) {
  if (change.kind == DeviceChangeKind::Volume || change.kind == DeviceChangeKind::VolumeMedia)
    driveActions->CloseByMask(change.value);
  else
    TclWinDiskMap::RemovalRequested(change);
}

bool TclWinDiskDriveOpticalMap::CreateLists() {
  if (!TclWinDiskDriveMap::CreateLists()) return false;
  opticalList = Lists().CreateOpticalList();
  return Append(Tree(), opticalList);
}

void TclWinDiskDriveOpticalMap::RegisterNotifications() {
  TclWinDiskDriveMap::RegisterNotifications();
  RegisterInterfaceNotification(Messages()->GetHandle(), kGuidDevInterfaceCdRom, opticalList);
}
