/*
 * Joins the device layer's disks with its drive letters into plain records, then finds a record by
 * path and decides whether it must be refused as a destination. Both lists must be enumerated
 * before they are joined, and the device number is what ties a letter to its disk. The refusal
 * looks only at the mounts recorded during that join, so it describes the machine as it was then,
 * not at the time of writing.
 */
#include "tools/clone/device_disk_list.h"

#include <algorithm>
#include <cctype>

#include "devices/model/disk.h"
#include "devices/model/disk_list.h"
#include "devices/model/drive_list.h"
#include "engine/plan/disk_layout.h"
#include "engine/plan/partition_entry_list.h"
#include "engine/plan/partition_number.h"
#include "engine/volume/volume_kind.h"

namespace {
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<clListedDisk> ListDeviceDisks(clDeviceList& disks, clDriveList& drives) {
  std::vector<std::pair<std::int32_t, clListedDisk>> found;
  for (clDevice* d = disks.FirstDevice(); d; d = disks.NextDevice(d)) {
    auto* source = dynamic_cast<clDisk*>(d);
    if (!source || source->removed || source->DiskNumber() < 0) continue;
    const std::int32_t number = source->DiskNumber();
    clListedDisk disk;
    disk.path = kPhysicalDrivePrefix + std::to_string(number);
    const char* model = source->GetModel();
    disk.model = model ? model : "";
    while (!disk.model.empty() && disk.model.back() == ' ') disk.model.pop_back();
    disk.sectorBytes = source->GetSectorSize();
    const std::uint64_t sectors = source->GetSectorCount();
    // The division tests for overflow before the product is formed: with 512-byte sectors the
    // limit is 2^55 - 1 sectors. A sector size of 0 is divided as 1 and gives 0 bytes, and a size
    // of 0 skips the table read below.
    disk.bytes = sectors <= ~std::uint64_t{0} / std::max<std::uint32_t>(disk.sectorBytes, 1) ? sectors * disk.sectorBytes : 0;
    disk.usb = source->busKind == BusKind::Usb;
    for (clDrive* drive = drives.FirstDrive(); drive; drive = drives.NextDrive(drive)) {
      // One disk can collect several letters, one for each matching drive.
      if (drive->IsFloppyLetter() || drive->letter == 0 || drive->GetDiskNumber() != number) continue;
      const std::string letter{drive->letter, ':'};
      // The Windows folder's volume makes the whole disk the system's: a clone onto it
      // would replace the table under the running system.
      if (drive == drives.systemDrive || drive->letter == drives.systemDriveLetter) disk.systemMount = letter;
      disk.mounts.push_back(letter);
    }
    if (disk.bytes != 0) ReadListedTable(*source, disk);
    source->CloseDevice();
    found.emplace_back(number, std::move(disk));
  }
  // Sorting by number keeps drive 2 ahead of drive 10, which sorting the paths as text would
  // reverse.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<clListedDisk> out;
  for (auto& [number, disk] : found) out.push_back(std::move(disk));
  return out;
}

std::vector<clListedDisk> ListMachineDisks() {
  clNtDiskList disks;
  clNtDriveList drives;
  disks.Enumerate();
  drives.Enumerate();
  return ListDeviceDisks(disks, drives);
}

// The result points into disks, so it is good only while that vector lives and is not changed.
const clListedDisk* FindListedDisk(const std::vector<clListedDisk>& disks, const std::string& path) {
  const std::string wanted = Lower(path);
  for (const clListedDisk& disk : disks)
    if (Lower(disk.path) == wanted) return &disk;
  return nullptr;
}

std::string DestinationRefusal(const clListedDisk& disk, bool forceSystem) {
  if (!disk.systemMount.empty() && !forceSystem)
    return "the destination " + disk.path + " holds the running system (mounted on " + disk.systemMount +
           "); pass --force-system to clone onto it all the same";
  if (disk.mounts.empty()) return {};
  std::string letters;
  for (const std::string& m : disk.mounts) letters += (letters.empty() ? "" : ", ") + m;
  return "the destination " + disk.path + " has volumes mounted on " + letters +
         "; a clone would change them under their file systems";
}
