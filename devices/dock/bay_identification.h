#pragma once
// The copy test that tells which disk of a dock sits on which port of the bridge: a
// marked sector is copied by the chip from port 0 to port 1 and read back on both disks.
#include <cstdint>
#include <functional>

#include "disk/disk_sector.h"
#include "devices/scsi/scsi.h"

inline constexpr std::uint64_t kCopyTestLba = 62;

enum class CopyTestOutcome {
  kNotRun,       // the sector is in use on a disk, or a read or write failed before the copy
  kFailed,       // the chip's copy or the read-back failed, or the contents say nothing
  kFirstOnPort0,
  kFirstOnPort1,
};

struct CopyTestResult {
  CopyTestOutcome outcome = CopyTestOutcome::kNotRun;
  bool restored = true;  // every sector the test changed holds its old contents again
};

// Whether the sector lies outside every partition and table of the disk's layout; a disk
// whose layout cannot be read counts as in use.
bool SectorOutsidePartitions(clSectorDisk& disk, std::uint64_t lba);
// The test on the two disks through the chip (addressed through chip).
CopyTestResult RunCopyTest(clSectorDisk& first, clSectorDisk& second, clScsi& chip);
