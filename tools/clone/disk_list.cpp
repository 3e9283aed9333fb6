#include "tools/clone/disk_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "os/sim/devices/device_paths.h"
#include "os/sim/devices/image_disk.h"

namespace {

namespace fs = std::filesystem;

// sysfs counts a block device's size in 512-byte units whatever its sector size.
constexpr std::uint64_t kSysfsUnitBytes = 512;
// The device under the running system as mountinfo names the mount.
constexpr char kSystemMount[] = "/";

std::string ReadLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

std::uint64_t ReadNumber(const fs::path& path) {
  const std::string text = ReadLine(path);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  try {
    return std::stoull(text);
  } catch (...) {
    return 0;
  }
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The node of the device mounted on "/": by its device number through sysfs, or, for file
// systems whose number names no block device (btrfs), by the source mountinfo gives.
std::string SystemDeviceNode(const std::string& mountInfo, const std::string& sysRoot, const std::string& devRoot) {
  std::ifstream in(mountInfo);
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mount-point options... - type source super-options
    std::istringstream fields(line);
    std::string id, parent, dev, root, point;
    if (!(fields >> id >> parent >> dev >> root >> point) || point != kSystemMount) continue;
    std::error_code ec;
    const fs::path dir = fs::canonical(fs::path(sysRoot) / "dev/block" / dev, ec);
    if (!ec) return (fs::path(devRoot) / dir.filename()).string();
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream tail(line.substr(dash + 3));
    std::string type, source;
    if (tail >> type >> source && StartsWith(source, "/")) return source;
  }
  return {};
}

void ReadTable(clListedDisk& disk) {
  std::uint32_t sectorBytes = 0;
  if (!clImageDisk::DeviceSectorSize(disk.path, sectorBytes)) sectorBytes = disk.sectorBytes;
  std::unique_ptr<clImageDisk> image = clImageDisk::Open(disk.path, sectorBytes, 0, /*readOnly=*/true);
  if (image == nullptr) return;
  ReadListedTable(*image, disk);
  image->CloseDevice();
}

}  // namespace

std::vector<std::string> ListedDiskNames(const std::string& sysRoot) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(fs::path(sysRoot) / "block", ec)) {
    const std::string name = item.path().filename().string();
    if (StartsWith(name, "ram") || StartsWith(name, "zram")) continue;
    // An unbound loop device answers with size 0 and no backing file.
    if (StartsWith(name, "loop") && ReadLine(item.path() / "loop/backing_file").empty()) continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string SystemMountPointOf(const std::string& path, const std::string& mountInfo, const std::string& sysRoot,
                               const std::string& devRoot) {
  const std::string node = SystemDeviceNode(mountInfo, sysRoot, devRoot);
  if (node.empty()) return {};
  const clStorageUse system = ResolveStorage(node, sysRoot);
  const clStorageUse given = ResolveStorage(path, sysRoot);
  // The whole disk counts, not only the system's partition: a clone onto it replaces its table.
  for (const clStorageExtent& a : system.direct)
    for (const clStorageExtent& b : given.direct)
      if (a.storage == b.storage) return kSystemMount;
  return {};
}

std::vector<clListedDisk> ListDisks(const std::string& sysRoot, const std::string& devRoot) {
  std::vector<clListedDisk> disks;
  for (const std::string& name : ListedDiskNames(sysRoot)) {
    const fs::path dir = fs::path(sysRoot) / "block" / name;
    clListedDisk disk;
    disk.path = (fs::path(devRoot) / name).string();
    disk.model = ReadLine(dir / "device/model");
    const std::string backing = ReadLine(dir / "loop/backing_file");
    if (!backing.empty()) disk.model = "loop device over " + backing;
    const std::uint64_t units = ReadNumber(dir / "size");
    disk.bytes = units <= ~std::uint64_t{0} / kSysfsUnitBytes ? units * kSysfsUnitBytes : 0;
    disk.sectorBytes = static_cast<std::uint32_t>(ReadNumber(dir / "queue/logical_block_size"));
    std::error_code ec;
    const std::string real = fs::canonical(dir, ec).generic_string();
    disk.usb = !ec && real.find("/usb") != std::string::npos;
    disk.systemMount = SystemMountPointOf(disk.path, "/proc/self/mountinfo", sysRoot, devRoot);
    if (disk.bytes != 0) ReadTable(disk);
    disks.push_back(std::move(disk));
  }
  return disks;
}
