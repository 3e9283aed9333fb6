#pragma once
// Where the levels of the device map get their lists. Each level asks for its own list
// here when the map starts; a list that cannot be had (none) makes the start fail, so a
// program cannot run on a map that is missing one.
#include "devices/model/device_list.h"
#include "devices/map/drive_mask_actions.h"

class clRetryWait;

// The drive list with its mask operations; the actions belong to the list and live as
// long as it does.
struct DriveListParts {
  clDeviceList* list = nullptr;
  clDriveMaskActions* actions = nullptr;
};

// The program's lists: USB host controllers with their trees, HID devices, disks,
// volumes (the NT family's with their volume interfaces) and optical drives.
class clDeviceMapLists {
public:
  virtual ~clDeviceMapLists() = default;
  // The lists are handed over to the map's tree, which owns them from then on.
  virtual clDeviceList* CreateUsbHostControllerList();
  virtual clDeviceList* CreateHidList();
  virtual clDeviceList* CreateDiskList();
  virtual DriveListParts CreateDriveList();
  virtual clDeviceList* CreateOpticalList();

  // Handed to the USB and disk lists for their pauses between retries; none = the
  // system's sleep. Not owned.
  clRetryWait* retryWait = nullptr;
};
