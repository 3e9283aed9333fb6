#pragma once
// The lists of physical disks; the program's is a clNtDiskList, whose disks are clNtDisk.
#include "devices/model/device_list.h"
#include "devices/model/retry_wait.h"

class clDiskList : public clDeviceList {
public:
  clDiskList() { kind = DeviceKind::Disk; }
  const char16_t* GetName() const override { return u"Disk List"; }
};

class clNtDiskList : public clDiskList {
public:
  clNtDiskList() = default;

  clTavkObject* CreateChild() override;
  // Finds the present disk interfaces: a device node the list knows is skipped, a path it
  // knows keeps its disk, anything else becomes a new probed disk (without a path when
  // its path does not pass the open test).
  void Enumerate() override;

  clRetryWait* retryWait = nullptr;  // handed to every disk made; not owned
};
