#pragma once
// Where the levels of the device map get their lists. Each level asks for its own list
// here when the map starts; a list that cannot be had (none) makes the start fail, so a
// program cannot run on a map that is missing one.
#include <cstdint>

#include "devices/device_list.h"

// What the volume level does with the unit masks of volume broadcasts; each operation
// answers the last drive it touched (none when it touched none).
class clDriveMaskActions {
public:
  virtual ~clDriveMaskActions() = default;
  virtual clDevice* AddByMask(std::uint32_t mask) = 0;
  virtual clDevice* MarkRemovedByMask(std::uint32_t mask) = 0;
  virtual clDevice* CloseByMask(std::uint32_t mask) = 0;
  virtual clDevice* MediaArrivedByMask(std::uint32_t mask) = 0;
  virtual clDevice* MediaRemovedByMask(std::uint32_t mask) = 0;
};

// The drive list with its mask operations; the actions belong to the list and live as
// long as it does.
struct DriveListParts {
  clDeviceList* list = nullptr;
  clDriveMaskActions* actions = nullptr;
};

class clDeviceMapLists {
public:
  virtual ~clDeviceMapLists() = default;
  // The lists are handed over to the map's tree, which owns them from then on. The
  // disk list is the program's own; the others are none until their lists exist.
  virtual clDeviceList* CreateUsbHostControllerList() { return nullptr; }
  virtual clDeviceList* CreateHidList() { return nullptr; }
  virtual clDeviceList* CreateDiskList();
  virtual DriveListParts CreateDriveList() { return {}; }
  virtual clDeviceList* CreateOpticalList() { return nullptr; }
};
