#pragma once
// A list of devices of one kind. It owns its devices; a device marked removed stays in
// the list until the owner drops it.
#include <cstdint>
#include <vector>

#include "base/object_list.h"
#include "devices/model/device.h"
#include "os/handle.h"

class clDeviceList : public clTavkObjectList {
public:
  clDeviceList() = default;
  // Unregisters the device notifications kept for this list.
  ~clDeviceList() override;

  // Called after a device was added or dropped.
  virtual void OnChanged() {}
  virtual void StartWatching() {}
  // CheckPresent on every device; the list is marked changed when one is then removed.
  virtual void CheckAll();
  // Each concrete list finds its new devices here.
  virtual void Enumerate() {}
  // CheckAll, then Enumerate.
  virtual void Refresh();
  // UpdateHealth on every present device.
  virtual void UpdateHealthOfAll();
  // Unlinks the device, calls OnChanged and destroys it (when this list owns it).
  virtual void Drop(clDevice* device);
  // CheckPresent on a present device; answers whether it is removed (none: true).
  virtual bool CheckOne(clDevice* device);
  virtual void MarkAllRemoved();
  // The relation pass with another list: when either is marked changed, every present
  // device of other is offered each device of this list, Attach for a present one and
  // Detach for a removed one; a relation made or broken marks other changed.
  virtual void Relate(clDeviceList* other);

  // The item factory (CreateChild) makes a device, appended at the tail; the list is
  // marked changed, the device becomes present, OnChanged is called. none when the
  // factory made none.
  clDevice* AddNewDevice();
  // A new device for an interface found by the walk: its node and path (may be null) set,
  // then probed. false when the factory made none.
  bool AddInterfaceDevice(os::DevInst node, const char* path);
  // The first device whose FindByPath / FindByDevInst answers.
  clDevice* FindByPath(const char* path);
  clDevice* FindByDevInst(os::DevInst node);
  // The first present device whose driver key equals key ignoring case.
  clDevice* FindByDriverKey(const char* key);
  clDevice* FirstDevice() const;
  clDevice* NextDevice(const clDevice* device) const;

  // Keeps a device notification registered for this list's devices; none is ignored.
  void KeepNotification(os::Handle notification);

  DeviceKind kind = DeviceKind::Generic;
  std::vector<os::Handle> notifications;
  bool changed = false;  // cleared by the device map once it has reported the changes
};
