/*
 * Keeps the disks it is given and finds them by number: the first one added that is not removed
 * wins.
 */
#include "os/sim/devices/image_disk_set.h"

#include <utility>

clImageDisk* clImageDiskSet::Add(std::unique_ptr<clImageDisk> disk) {
  if (!disk) return nullptr;
  disks_.push_back(std::move(disk));
  return disks_.back().get();
}

clSectorDisk* clImageDiskSet::FindDiskByNumber(std::int32_t number) {
  for (const auto& disk : disks_) {
    if (disk->DiskNumber() == number && !disk->IsRemoved()) return disk.get();
  }
  return nullptr;
}
