#include "devices/map/device_map_lists.h"

#include <new>

#include "common/system/os_version.h"
#include "devices/model/disk_list.h"
#include "devices/model/drive_list.h"
#include "devices/model/hid_list.h"
#include "devices/model/optical_list.h"
#include "devices/usb/win_usb_hci_list.h"

clDeviceList* clDeviceMapLists::CreateUsbHostControllerList() {
  auto* list = new (std::nothrow) clWinUsbHciList();
  if (list) list->retryWait = retryWait;
  return list;
}

clDeviceList* clDeviceMapLists::CreateHidList() { return new (std::nothrow) clWinHidList(); }

clDeviceList* clDeviceMapLists::CreateDiskList() {
  auto* list = new (std::nothrow) clNtDiskList();
  if (list) list->retryWait = retryWait;
  return list;
}

DriveListParts clDeviceMapLists::CreateDriveList() {
  // Only the NT family has volume interfaces to tie a letter to its volume device.
  clDriveList* list = IsNtFamily() ? new (std::nothrow) clNtDriveList() : new (std::nothrow) clWinDriveList();
  return {list, list};
}

clDeviceList* clDeviceMapLists::CreateOpticalList() { return new (std::nothrow) clNtOpticalList(); }
