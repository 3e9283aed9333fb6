#pragma once
// The clone dock's bridge chip on the simulated machine: it answers INQUIRY with its chip
// tag, the chip-info, register and port queries, and the three direct-copy commands,
// copying between the images of the disks in its bays itself and counting what it moved.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/sim/devices/sim_disks.h"

namespace os::sim {
struct SimBridgeParams {
  std::string inquiryTag = "j352";      // INQUIRY bytes 36-39; empty: a 36-byte INQUIRY
  std::string inquiryVendor;            // bytes 8-15; empty: the disk's vendor
  // The chip-info answer (12 bytes are asked); empty: the query fails.
  std::vector<std::uint8_t> chipInfo = {0xF4, 0xE7, 0, 0, 0, 0, 0, 0, '3', '5', '2', 0};
  bool copyCapable = true;              // the 16-byte chip-info answer ends in "X"
  std::optional<std::vector<std::uint8_t>> revisionRegister;  // register 0x720B; none: fails
  bool reportsPorts = true;
  bool copyFails = false;               // the direct-copy start command fails
};

// One direct copy the chip carried out.
struct SimBridgeCopy {
  std::uint8_t fromPort = 0, toPort = 0;
  std::uint64_t fromLba = 0, toLba = 0, count = 0;
  bool operator==(const SimBridgeCopy&) const = default;
};

struct SimBridge {
  SimBridgeParams params;
  SimDisk* bays[2] = {};  // the disk on port 0 and on port 1; not owned
  std::uint64_t bytesCopied = 0;
  std::vector<std::uint64_t> copyCounts;  // sector count of every direct-copy start, in order
  std::vector<SimBridgeCopy> copies;      // every copy that succeeded, in order
  // The source and destination of the next start: port, LBA.
  std::optional<std::pair<std::uint8_t, std::uint64_t>> source, destination;
};

// Puts the bridge in front of the disks (port1 may be null for a dock with one disk);
// every SCSI request of both disks reaches it first.
std::shared_ptr<SimBridge> AttachSimBridge(const SimBridgeParams& params, SimDisk& port0, SimDisk* port1);
// A second disk plugged into the bridge later.
void AddBridgeBay(const std::shared_ptr<SimBridge>& bridge, SimDisk& disk, std::uint8_t port);
}  // namespace os::sim
