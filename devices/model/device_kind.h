#pragma once
// What kind of hardware a device object stands for; lists hold devices of one kind.
#include <cstdint>

enum class DeviceKind : std::uint16_t {
  Generic = 0,            // clDevice itself, the clone dock family
  Disk = 1,               // physical disks
  Drive = 2,              // volumes with a drive letter
  Hid = 3,
  UsbHostController = 4,
  UsbHub = 5,
  UsbDevice = 6,
  Optical = 7,
};
