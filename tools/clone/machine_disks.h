#pragma once
// The two disks of a clone as the cloner on the machine's own devices opens them:
// "\\.\PhysicalDriveN" is disk N of the device layer, as the main program finds it; any
// other path is an image file opened through the system's file calls.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/model/disk_list.h"
#include "devices/model/drive_list.h"
#include "disk/disk_sector.h"
#include "tools/clone/device_disk_list.h"
#include "tools/clone/file_disk.h"

// Disk numbers of image files: past any the system gives its disks, so a run that finds
// its disks by number never takes an image for a disk or the reverse.
inline constexpr std::int32_t kSourceFileNumber = 0x7FFF0000;
inline constexpr std::int32_t kDestinationFileNumber = 0x7FFF0001;

// The disk number a "\\.\PhysicalDriveN" path names (either case, digits only); false
// for every other path.
bool PhysicalDriveNumber(const std::string& path, std::int32_t& number);

struct MachineDiskRequest {
  std::string sourcePath;
  std::string destinationPath;
  std::uint32_t sectorSize = 512;  // of image files, unless a disk of the pair has its own
  bool sectorSizeGiven = false;    // --sector-size: a disk's own size must then agree
  bool forceSystem = false;        // the running system's disk may be the destination
};

class clMachineDisks : public clDiskLookup {
public:
  // disks and drives are enumerated already and outlive this object.
  clMachineDisks(clDeviceList& disks, clDriveList& drives) : disks_(disks), drives_(drives) {}

  // Opens both, the source read-only. Empty when the clone may go on, else why not: a
  // disk the machine does not have, the same disk twice, a destination that holds the
  // running system (unless forceSystem) or has a volume mounted, an image file on a
  // volume of the source disk, sector sizes that disagree, a file that cannot be opened.
  std::string Open(const MachineDiskRequest& request);

  clSectorDisk* Source() const { return source_; }
  clSectorDisk* Destination() const { return destination_; }
  // The disk's number of the source or destination; the image files answer to theirs.
  clSectorDisk* FindDiskByNumber(std::int32_t number) override;

private:
  clDisk* FindDisk(std::int32_t number);
  // The device layer's disk number under the volume that holds the file at path; -1 when
  // no lettered local volume holds it.
  std::int32_t DiskNumberUnderFile(const std::string& path);

  clDeviceList& disks_;
  clDriveList& drives_;
  std::unique_ptr<clFileDisk> sourceFile_, destinationFile_;
  clSectorDisk* source_ = nullptr;
  clSectorDisk* destination_ = nullptr;
};
