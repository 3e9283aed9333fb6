#pragma once
// The lists of HID devices; the program's is a clWinHidList, whose devices are clWinHid.
#include "devices/model/device_list.h"
#include "os/setupapi.h"

class clHidList : public clDeviceList {
public:
  clHidList() { kind = DeviceKind::Hid; }
  const char16_t* GetName() const override { return u"HID List"; }
};

class clWinHidList : public clHidList {
public:
  // The first list of the process loads the HID library; the interface class is asked
  // of it.
  clWinHidList();
  // The library is freed when the last list goes.
  ~clWinHidList() override;

  clTavkObject* CreateChild() override;
  // The HID interfaces whose paths open; known device nodes and paths are skipped. Nothing
  // without the library.
  void Enumerate() override;

  bool hasHidGuid = false;  // false while the library or its entry point is missing
  os::Guid hidGuid;
};
