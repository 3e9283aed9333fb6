#pragma once
// The simulated machine's CD and DVD drives: simulated disks listed under the CD-ROM
// interface class that answer the optical commands themselves (TEST UNIT READY, READ
// CAPACITY, MODE SENSE of the capabilities page, GET CONFIGURATION, READ(10)) and read
// their disc's blocks with ReadFile; without a disc they are not ready.
#include <cstdint>
#include <string>
#include <vector>

#include "os/config_manager.h"
#include "os/sim/devices/sim_disks.h"

namespace os::sim {
struct SimOpticalParams {
  std::string interfacePath;  // "\\?\ide#cdromvendor...#{53f56308-...}"
  std::string deviceId = "IDE\\CDROM\\1";
  os::DevInst parent = 0;
  std::int32_t deviceNumber = 0;  // CdRom<n>
  std::string vendor, product, revision, friendlyName, driverKey;
  std::uint32_t busType = kBusTypeAtapi;
  // Mode page 0x2A as the drive answers it (code and length bytes included).
  std::vector<std::uint8_t> capabilitiesPage;
  std::uint8_t blockDescriptorBytes = 8;  // of the MODE SENSE(6) answer
  bool rejectModeSense10 = false, rejectModeSense6 = false, rejectGetConfiguration = false;
  std::uint16_t currentProfile = 0;
  std::vector<std::uint16_t> profiles;
  bool usersMayRead = false;  // a user's read-only open succeeds (see SimDiskParams)
};

struct SimOptical {
  SimDisk* disk = nullptr;  // the drive as the machine's device tables hold it
  bool discPresent = false;
  std::uint32_t discLastLba = 0;
  std::uint32_t discBlockLength = 2048;
  std::uint32_t modeSense6Count = 0, modeSense10Count = 0, getConfigurationCount = 0;
  std::uint32_t readCapacityCount = 0, testUnitReadyCount = 0;
};

// Byte offset of block lba of every simulated disc.
std::uint8_t SimDiscByte(std::uint64_t lba, std::uint32_t offset);
// Adds a present drive without disc; the answer stays valid until ResetMachine.
SimOptical& AddSimOptical(const SimOpticalParams& params);
// A disc goes in (last LBA and block length as READ CAPACITY tells them) or comes out.
void InsertSimDisc(SimOptical& drive, std::uint32_t lastLba, std::uint32_t blockLength = 2048);
void EjectSimDisc(SimOptical& drive);
}  // namespace os::sim
