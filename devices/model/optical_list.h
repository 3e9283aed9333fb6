#pragma once
// The lists of CD and DVD drives; the program's is a clNtOpticalList, whose drives are
// clNtOptical.
#include "devices/model/device_list.h"

class clOpticalList : public clDeviceList {
public:
  clOpticalList() { kind = DeviceKind::Optical; }
  const char16_t* GetName() const override { return u"Optical List"; }
};

class clWinOpticalList : public clOpticalList {
public:
  clWinOpticalList() = default;
};

class clNtOpticalList : public clWinOpticalList {
public:
  clNtOpticalList() = default;
  clTavkObject* CreateChild() override;
  // Finds the present CD-ROM interfaces: a device node the list knows is skipped, a path
  // it knows keeps its drive, anything else becomes a new probed drive (without a path
  // when its path does not pass the open test).
  void Enumerate() override;
};
