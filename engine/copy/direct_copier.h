#pragma once
// A dock that copies sectors from one of its disks to the other by itself. The device
// code implements it; the engine only hands it whole ranges.
#include <cstdint>

#include "disk/disk_sector.h"
#include "engine/copy/progress_step.h"

class clDirectCopier {
public:
  virtual ~clDirectCopier() = default;
  // Whether the dock can copy from source to destination without the computer.
  virtual bool CanCopyDirect(clSectorDisk* source, clSectorDisk* destination) = 0;
  // count sectors at absolute LBAs; the dock reports progress on step as it sees fit.
  virtual bool CopyDirect(clSectorDisk* source, clSectorDisk* destination, std::uint64_t sourceLba,
                          std::uint64_t destinationLba, std::uint64_t count, clStep* step) = 0;
};
