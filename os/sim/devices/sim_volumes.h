#pragma once
// The simulated machine's volumes: drive letters, volume interfaces, DOS device targets,
// mount-manager names, disk extents, partition information, free space and labels, and
// the sectors of the volume, which lie on the simulated disk of its first extent.
// ResetMachine removes every volume.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "os/config_manager.h"
#include "os/volume.h"

namespace os::sim {
struct SimExtent {
  std::uint32_t diskNumber = 0;
  std::uint64_t startingOffset = 0;  // bytes
  std::uint64_t length = 0;          // bytes
};

struct SimVolumeParams {
  char letter = 0;                         // 0 = no drive letter
  std::uint32_t driveType = kDriveFixed;   // what GetDriveTypeA answers
  std::string dosTarget;                   // QueryDosDeviceA of "X:"; empty = none
  std::string deviceName;                  // IOCTL_MOUNTDEV_QUERY_DEVICE_NAME; empty = request fails
  // As SetupAPI answers it: "\\?\storage#volume#...#{53f5630d-...}"; empty = no interface.
  std::string interfacePath;
  // Further interfaces of the volume class after interfacePath; each opens the volume.
  std::vector<std::string> moreInterfacePaths;
  // The volume is in the volume class's device set but has no interface of it.
  bool withoutInterface = false;
  std::string deviceId = "STORAGE\\VOLUME\\1";
  os::DevInst parent = 0;
  std::string description;                 // CM_DRP_DEVICEDESC of the node; empty = none
  // IOCTL_STORAGE_GET_DEVICE_NUMBER; nullopt = the request fails.
  std::optional<std::int32_t> deviceNumber;
  std::uint32_t deviceType = kFileDeviceDisk;
  std::vector<SimExtent> extents;          // empty = the extents request fails
  // Partition information; nullopt = the request fails.
  std::optional<SimExtent> partitionInfo, partitionInfoEx;
  std::uint32_t bytesPerSector = 512;      // drive geometry; 0 = the request fails
  bool mediaPresent = true;
  std::uint64_t totalBytes = 0, freeBytes = 0;
  std::string label, fileSystem;
};

struct SimVolume {
  SimVolumeParams params;
  os::DevInst node = 0;
  bool present = true;
  // Scripted failures: every open for writing fails with this error (0: none); every
  // open fails with openError.
  std::uint32_t writeOpenError = 0;
  std::uint32_t openError = 0;
  // Files of another program are open on the volume: a lock is refused.
  bool inUse = false;
  std::uint32_t dismountError = 0;  // every dismount fails with this error (0: none)
  // Mount state. A volume whose file system is not RAW (params.fileSystem names one) is
  // mounted while present, with media, and not dismounted; the system then refuses raw
  // writes through the disk into its extents unless it is locked. A dismounted volume
  // stays so until the layout of a disk it lies on changes; a layout change leaves the
  // volume itself in place, as Windows does with a volume in use.
  bool dismounted = false;
  std::uintptr_t lockedBy = 0;  // the handle whose FSCTL_LOCK_VOLUME holds it; 0 = none
  // What the program did.
  std::uint32_t opens = 0, closes = 0, flushes = 0;
  std::vector<std::string> openNames;       // what CreateFileA was given, in order
  std::vector<std::uint32_t> openAccess;    // the access of each successful open
  std::vector<std::uint32_t> requests;      // control codes, in order
  std::uint32_t reads = 0, writes = 0;
  bool openedThroughProxy = false;

  // The interface path as the program stores it: without "\\?\", upper case.
  std::string DevicePath() const;
};

// The system would refuse a raw write through the disk into this volume now.
bool GuardsRawWrites(const SimVolume& volume);

// Adds a present volume (with a device node and interface when it has a path).
SimVolume& AddSimVolume(const SimVolumeParams& params);
std::size_t SimVolumeCount();
SimVolume& SimVolumeAt(std::size_t index);
// The volume disappears: its letter leaves the mask, its node the tree.
void VanishSimVolume(SimVolume& volume);
}  // namespace os::sim
