#pragma once
// The disks of the simulated machine, found by number as the run finds physical disks.
#include <cstdint>
#include <memory>
#include <vector>

#include "disk/disk_sector.h"
#include "os/sim/devices/image_disk.h"

class clImageDiskSet : public clDiskLookup {
public:
  // Takes ownership; answers the disk (null when disk is null).
  clImageDisk* Add(std::unique_ptr<clImageDisk> disk);
  // The present disk with that number; a removed disk is skipped, as a pulled-out disk
  // would be.
  clSectorDisk* FindDiskByNumber(std::int32_t number) override;
  std::size_t Count() const { return disks_.size(); }
  clImageDisk* At(std::size_t index) const { return index < disks_.size() ? disks_[index].get() : nullptr; }

private:
  std::vector<std::unique_ptr<clImageDisk>> disks_;
};
