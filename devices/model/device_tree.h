#pragma once
// Every device list of the program, in the order the device map added them. The tree
// owns its lists.
#include "base/object_list.h"
#include "devices/model/device_list.h"

class clDeviceTree : public clTavkObjectList {
public:
  clDeviceTree() = default;

  // Appends the list and takes ownership; none is ignored.
  void AddList(clDeviceList* list);
  clDeviceList* FirstList() const;
  clDeviceList* NextList(const clDeviceList* list) const;

  clDeviceList* ListOfKind(DeviceKind kind) const;
  clDevice* FirstDeviceOfKind(DeviceKind kind) const;
  void RefreshAll();
  void EnumerateAll();
  void UpdateHealthOfAll();
  // MarkAllRemoved on every list, and every list is marked changed.
  void MarkAllRemoved();
  // The first device answering FindByPath / FindByDevInst is marked removed and its list
  // marked changed.
  void RemovedByPath(const char* path);
  void RemovedByDevInst(os::DevInst node);
  // The first device answering gets CloseDevice.
  void CloseByPath(const char* path);
  void CloseByDevInst(os::DevInst node);
  // Every present device that releases for device is released in turn for its own
  // dependants: a USB device closes the disks on it, which close their volumes.
  void ReleaseFor(clDevice* device);
  // For every list X and every other list Y, in tree order: Y.Relate(X).
  void RelationPass();

private:
  void ReleaseCascade(clDevice* device, int depth);
};
