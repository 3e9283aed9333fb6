#pragma once
// The internal disk a machine file's system runs from: a SATA disk on the root of the
// device tree, numbered 0, and a fixed volume with the system's letter on it. The image is
// opened read-only and writes stay in memory, so that no run can change what the system
// disk of a test holds.
#include <string>

#include "os/sim/devices/machine_file.h"

namespace os::sim {
inline constexpr int kSystemDiskNumber = 0;

// Adds the disk and its volume; nothing for a description without an image. false with
// why when the image cannot be opened or is too small for a volume. line: what the log
// gets.
bool AddMachineSystemDisk(const MachineSystemDisk& disk, const std::string& folder, std::string& line,
                          std::string& why);
}  // namespace os::sim
