#pragma once
// The base of every piece of hardware the program tracks. A device can hold children of
// its own (a hub its ports), is constructed removed, and becomes present when its list
// adds it. Devices refer to devices of other lists without owning them.
#include <cstdint>
#include <string>

#include "base/object_list.h"
#include "devices/model/device_kind.h"
#include "os/config_manager.h"

class clDevice : public clTavkObjectList {
public:
  clDevice() = default;
  ~clDevice() override = default;

  // The OS name the device is opened by (NT: the interface path without "\\?\", upper
  // case); none when it has none.
  virtual const char* GetDevicePath();
  virtual const char* GetFriendlyName();
  virtual const char* GetDriverKey();
  virtual void SetRemoved(bool isRemoved);
  // This device when path is given, the device is present, has a path, and the two are
  // equal ignoring case.
  virtual clDevice* FindByPath(const char* path);
  // This device when it is present and node is non-zero and its own.
  virtual clDevice* FindByDevInst(os::DevInst node);
  virtual void UpdateHealth() {}
  virtual void CloseDevice() {}
  virtual void Probe() {}
  virtual void UpdateDeviceNumber() {}
  virtual void CheckPresent() {}
  // Relations with devices of other lists; true only for a relation really made, broken
  // or released.
  virtual bool Attach(clDevice* other) { return false; }
  virtual bool Detach(clDevice* other) { return false; }
  virtual bool ReleaseFor(clDevice* other) { return false; }

  // Setting a text replaces the previous one; none or "" clears it.
  void SetDevicePath(const char* path);
  void SetFriendlyName(const char* name);
  void SetDriverKey(const char* key);

  std::string devicePath;    // empty = none
  std::string friendlyName;  // empty = none
  std::string driverKey;     // empty = none
  bool removed = true;       // no longer present, or not yet confirmed present
  DeviceKind kind = DeviceKind::Generic;
  os::DevInst devInst = 0;   // 0 = none
  std::int32_t deviceNumber = -1;
  bool announced = false;    // the device map has reported it to the application
};

// Equality of 8-bit texts ignoring the case of ASCII letters; none equals nothing.
bool EqualNoCaseAscii(const char* a, const char* b);
