/*
 * Turns the requested source and destination, each a physical drive or an image file, into the two
 * disks the clone works on. Open goes in stages: it matches names to devices, refuses bad
 * pairings, settles one sector size and only then opens image files. Opening the destination file
 * is the last step that can fail, so no earlier refusal touches it. Devices are borrowed from
 * disks_, while opened files are held in sourceFile_ and destinationFile_.
 */
#include "tools/clone/machine_disks.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "devices/model/disk.h"
#include "devices/model/drive.h"

namespace {
bool IsSupportedSectorSize(std::uint32_t size) { return size == 512 || size == 4096; }

// The drive letter of an absolute "X:\..." path; 0 for any other.
char LetterOf(const std::string& path) {
  // A path such as "E:disk.img" has no separator after the colon and gives 0, which sends
  // DiskNumberUnderFile on to make it absolute first.
  if (path.size() < 3 || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return 0;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}
}  // namespace

// Accepts the prefix in any letter case followed by digits alone. number is written only on
// success, so the caller's -1 survives a refusal.
bool PhysicalDriveNumber(const std::string& path, std::int32_t& number) {
  const std::string prefix = kPhysicalDrivePrefix;
  // At most nine digits are taken: 999999999 still fits an int32_t, so the sum below can't
  // overflow.
  if (path.size() <= prefix.size() || path.size() > prefix.size() + 9) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(path[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  std::int32_t n = 0;
  for (std::size_t i = prefix.size(); i < path.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(path[i]))) return false;
    n = n * 10 + (path[i] - '0');
  }
  number = n;
  return true;
}

clDisk* clMachineDisks::FindDisk(std::int32_t number) {
  for (clDevice* d = disks_.FirstDevice(); d; d = disks_.NextDevice(d)) {
    // The list may hold devices that are not disks, and a removed disk may still bear the number;
    // both are passed over.
    auto* disk = dynamic_cast<clDisk*>(d);
    if (disk && !disk->removed && disk->DiskNumber() == number) return disk;
  }
  return nullptr;
}

// Goes by the drive letter alone, so the file need not exist yet. Gives -1 when there is no letter
// or no drive has it.
std::int32_t clMachineDisks::DiskNumberUnderFile(const std::string& path) {
  char letter = LetterOf(path);
  if (letter == 0) {
    // A relative path lies on the current folder's volume.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    if (!error) letter = LetterOf(full.string());
  }
  if (letter == 0) return -1;
  for (clDrive* drive = drives_.FirstDrive(); drive; drive = drives_.NextDrive(drive))
    if (drive->letter == letter) return drive->GetDiskNumber();
  return -1;
}

// Returns an empty string on success, else the reason for the refusal in words for the user.
std::string clMachineDisks::Open(const MachineDiskRequest& request) {
  const std::string* paths[2] = {&request.sourcePath, &request.destinationPath};
  static const char* const kRoles[2] = {"source", "destination"};
  std::int32_t numbers[2] = {-1, -1};
  clDisk* devices[2] = {};
  for (int i = 0; i < 2; ++i) {
    // A path that doesn't parse as a drive is taken for an image file, and its device stays null.
    if (!PhysicalDriveNumber(*paths[i], numbers[i])) continue;
    devices[i] = FindDisk(numbers[i]);
    if (devices[i] == nullptr)
      return std::string("the ") + kRoles[i] + " " + *paths[i] +
             " is no disk of this machine (kestovar-clone --list shows its disks)";
  }
  // Comparing devices rather than paths also catches one disk spelled in two ways.
  if (devices[0] && devices[0] == devices[1])
    return "the source and the destination are the same disk " + request.sourcePath;
  std::error_code error;
  // With an error code passed, equivalent gives false instead of throwing when a file is missing,
  // so a destination still to be created gets through.
  if (!devices[0] && !devices[1] && std::filesystem::equivalent(request.sourcePath, request.destinationPath, error))
    return "the source and the destination are the same file " + request.sourcePath;
  if (devices[1]) {
    const std::vector<clListedDisk> listed = ListDeviceDisks(disks_, drives_);
    // The name is rebuilt from the number, so letter case or leading zeros in the request don't
    // hinder the lookup.
    const clListedDisk* disk = FindListedDisk(listed, kPhysicalDrivePrefix + std::to_string(numbers[1]));
    if (disk == nullptr) return "the destination " + request.destinationPath + " cannot be read";
    if (const std::string why = DestinationRefusal(*disk, request.forceSystem); !why.empty()) return why;
  } else if (devices[0] && DiskNumberUnderFile(request.destinationPath) == numbers[0]) {
    // Writing the image would change the very disk being read.
    return "the destination " + request.destinationPath + " lies on a volume of the source disk " +
           request.sourcePath;
  }

  // The requested size holds only when both sides are files. A device's own size replaces it, so
  // an image made from a 4096-byte disk is opened with 4096.
  std::uint32_t sectorSize = request.sectorSize;
  for (int i = 0; i < 2; ++i) {
    if (!devices[i]) continue;
    const std::uint32_t own = devices[i]->GetSectorSize();
    if (!IsSupportedSectorSize(own))
      return std::string("the ") + kRoles[i] + " " + *paths[i] + " has " + std::to_string(own) +
             "-byte sectors; only 512 and 4096 are supported";
    if (request.sectorSizeGiven && own != request.sectorSize)
      return std::string("the ") + kRoles[i] + " " + *paths[i] + " has " + std::to_string(own) +
             "-byte sectors, not the " + std::to_string(request.sectorSize) + " of --sector-size";
    sectorSize = own;
  }
  // The loop kept the last device's size, so two devices have to agree before that size is used.
  if (devices[0] && devices[1] && devices[0]->GetSectorSize() != devices[1]->GetSectorSize())
    return "the source has " + std::to_string(devices[0]->GetSectorSize()) + "-byte sectors, the destination " +
           std::to_string(devices[1]->GetSectorSize()) + "-byte sectors";

  std::string why;
  if (devices[0]) {
    source_ = devices[0];
  } else {
    sourceFile_ = clFileDisk::Open(request.sourcePath, sectorSize, kSourceFileNumber, /*readOnly=*/true, why);
    if (!sourceFile_) return "the source: " + why;
    source_ = sourceFile_.get();
  }
  if (devices[1]) {
    destination_ = devices[1];
  } else {
    destinationFile_ =
        clFileDisk::Open(request.destinationPath, sectorSize, kDestinationFileNumber, /*readOnly=*/false, why);
    // The source's handle shares reading only: the same file as destination fails here.
    if (!destinationFile_) return "the destination: " + why;
    destination_ = destinationFile_.get();
  }
  return {};
}

clSectorDisk* clMachineDisks::FindDiskByNumber(std::int32_t number) {
  // The source is tried first, and a null or removed disk never matches.
  for (clSectorDisk* disk : {source_, destination_})
    if (disk != nullptr && !disk->IsRemoved() && disk->DiskNumber() == number) return disk;
  return nullptr;
}
