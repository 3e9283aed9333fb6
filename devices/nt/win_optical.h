#pragma once
// An optical drive of Windows: its device node's properties and its USB device.
#include "devices/model/optical.h"

class clWinOptical : public clOptical {
public:
  clWinOptical() = default;

  // CM_DRP_FRIENDLYNAME of the device node, fetched once; none when it has none.
  const char* GetFriendlyName() override;
  // CM_DRP_DRIVER of the device node, fetched once.
  const char* GetDriverKey() override;
  // A USB device whose node is an ancestor of the drive's binds an unbound drive.
  bool Attach(clDevice* other) override;
  // Its USB device went away: the drive goes with it.
  bool Detach(clDevice* other) override;
  // Its USB device is released: the handle is given back.
  bool ReleaseFor(clDevice* other) override;

private:
  bool friendlyNameFetched_ = false;
  bool driverKeyFetched_ = false;
};
