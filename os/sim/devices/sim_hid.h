#pragma once
// The simulated machine's HID devices and its HID library. A device has a device node,
// an interface of the HID class and the attributes and capabilities the library reports
// for it. ResetMachine removes every device and puts the library back in place.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "os/config_manager.h"
#include "os/hid.h"

namespace os::sim {
// What HidD_GetHidGuid answers.
inline constexpr os::Guid kSimHidGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

struct SimHidParams {
  std::string interfacePath;  // "\\?\hid#vid_152d&pid_2352#...#{4d1e55b2-...}"
  std::string deviceId = "HID\\VID_0000&PID_0000\\1";
  os::DevInst parent = 0;     // 0 = the root
  std::uint16_t vendorId = 0, productId = 0;
  std::uint16_t inputReportLength = 0, outputReportLength = 0;
  std::string description, driverKey;  // device-node properties; empty = none
  bool attributesFail = false, preparsedFails = false, capsFail = false;
  std::uint32_t openError = 0;  // every open fails with this error (0: none)
};

struct SimHid {
  SimHidParams params;
  os::DevInst node = 0;
  bool present = true;
  std::uint32_t opens = 0, closes = 0;
  std::vector<std::uint32_t> openFlags;  // access and flags of each open, paired
  std::vector<std::uint32_t> openAccess;
  std::uint32_t preparsedOut = 0, preparsedFreed = 0;

  std::string DevicePath() const;
};

SimHid& AddSimHid(const SimHidParams& params);
std::size_t SimHidCount();
SimHid& SimHidAt(std::size_t index);
void VanishSimHid(SimHid& hid);

struct SimHidLibrary {
  bool installed = true;                 // the system folder holds HID.DLL
  std::set<std::string> missingEntries;  // entry points the library lacks
  std::vector<std::string> loadedPaths;  // every path the program loaded it by
  std::uint32_t loads = 0, frees = 0;
  bool loaded = false;
};
SimHidLibrary& TheHidLibrary();
}  // namespace os::sim
