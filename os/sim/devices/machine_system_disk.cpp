/*
 * Turns the machine file's system disk entry into a simulated disk and a fixed volume on it. The
 * image path is resolved, opened and measured first, and the simulated machine is changed only
 * after these checks have passed, so a refused image leaves no half-added disk behind. The volume
 * refers to the disk by its number and its device node, which is why the disk is added first.
 */
#include "os/sim/devices/machine_system_disk.h"

#include <filesystem>

#include "os/sim/devices/image_disk.h"
#include "os/sim/devices/sim_disks.h"
#include "os/sim/devices/sim_volumes.h"
#include "os/volume.h"

namespace os::sim {
namespace {
// Where partitioning tools put the first partition; the volume starts there.
constexpr std::uint64_t kVolumeStart = 1024 * 1024;

SimDiskParams SystemDiskParams() {
  SimDiskParams p;
  p.interfacePath = "\\\\?\\ide#diskkestovar_pc_disk_____________1.00____#5&1a2b3c4d&0&0.0.0#"
                    "{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
  p.deviceId = "IDE\\DISKKESTOVAR_PC_DISK_____________1.00____\\5&1A2B3C4D&0&0.0.0";
  p.deviceNumber = kSystemDiskNumber;
  p.vendor = "Kestovar";
  p.product = "PC Disk";
  p.revision = "1.00";
  p.busType = kBusTypeSata;
  return p;
}
}  // namespace

bool AddMachineSystemDisk(const MachineSystemDisk& disk, const std::string& folder, std::string& line,
                          std::string& why) {
  if (disk.image.empty()) return true;
  std::filesystem::path path(disk.image);
  // With an empty folder a relative path stays relative to the process's current directory.
  if (path.is_relative() && !folder.empty()) path = std::filesystem::path(folder) / path;
  auto image = clImageDisk::Open(path.string(), 0, kSystemDiskNumber, true);
  if (!image) {
    why = "system disk: cannot open " + path.string();
    return false;
  }
  image->KeepWritesInMemory();
  const std::uint64_t bytes = image->GetSectorCount() * image->GetSectorSize();
  // The image must reach beyond the first MiB: with 512-byte sectors, 2048 sectors are refused and
  // 2049 leave a volume of 512 bytes.
  if (bytes <= kVolumeStart) {
    why = "system disk: " + path.string() + " is too small for a volume after its first MiB";
    return false;
  }
  // Read before the image is moved into the disk below; the log line still needs the count.
  const std::uint64_t sectors = image->GetSectorCount();
  SimDisk& added = AddSimDisk(SystemDiskParams(), std::move(image));
  const std::uint64_t length = bytes - kVolumeStart;
  const auto number = static_cast<std::uint32_t>(kSystemDiskNumber);
  SimVolumeParams v;
  v.letter = disk.letter;
  v.driveType = kDriveFixed;
  v.dosTarget = "\\Device\\HarddiskVolume1";
  v.deviceName = v.dosTarget;
  v.deviceNumber = kSystemDiskNumber;
  v.extents = {{number, kVolumeStart, length}};
  v.partitionInfo = SimExtent{number, kVolumeStart, length};
  v.totalBytes = length;
  v.parent = added.node;
  AddSimVolume(v);
  line = "system disk: " + path.string() + ", " + std::to_string(sectors) + " sectors, drive " + disk.letter + ":";
  return true;
}
}  // namespace os::sim
