#pragma once
// A copy process over two disks in memory, with a dock double that copies between them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/copy/kestovar_process.h"
#include "tests/support/memory_disk.h"

namespace kvtest {

struct DirectCall {
  std::uint64_t sourceLba, destinationLba, count;
  bool operator==(const DirectCall&) const = default;
};

// Copies through the disks' own transfers, as the bridge chip would without the computer.
class CopyingDock : public clDirectCopier {
public:
  bool CanCopyDirect(clSectorDisk* source, clSectorDisk* destination) override {
    return able && source != nullptr && destination != nullptr && source != destination;
  }
  bool CopyDirect(clSectorDisk* source, clSectorDisk* destination, std::uint64_t sourceLba,
                  std::uint64_t destinationLba, std::uint64_t count, clStep* step) override {
    calls.push_back({sourceLba, destinationLba, count});
    if (fail) return false;
    const std::uint32_t bps = source->GetSectorSize();
    std::vector<std::uint8_t> sector(bps);
    for (std::uint64_t i = 0; i < count; ++i) {
      if (!source->Read(sourceLba + i, sector.data(), 1) || !destination->Write(destinationLba + i, sector.data(), 1))
        return false;
    }
    return CountRead(step, count * bps) && CountWritten(step, count * bps);
  }
  bool able = true;
  bool fail = false;
  std::vector<DirectCall> calls;
};

// Source partition at LBA 100 and destination partition at LBA 300, both of `length`
// sectors, with a FAT-like layout of 4-sector clusters and a 10-sector area before the data.
class ProcessOnMemoryDisks {
public:
  static constexpr std::uint64_t kSourceStart = 100;
  static constexpr std::uint64_t kDestinationStart = 300;

  explicit ProcessOnMemoryDisks(std::uint64_t length = 4000, std::uint64_t diskSectors = 8192)
      : sourceDisk(diskSectors), destinationDisk(diskSectors) {
    sourceDisk.FillPattern();
    process.source = std::make_unique<clCloneDiskDriveRead>();
    process.source->Bind(&sourceDisk, kSourceStart, length);
    process.destination = std::make_unique<clFixedDiskDriveWrite>();
    process.destination->Bind(&destinationDisk, kDestinationStart, length);
    for (VolumeGeometry* g : {&process.source->geometry, &process.destination->geometry}) {
      g->clusterBytes = 2048;
      g->dataSector = 10;
      g->firstCluster = 2;
    }
    step.parent = &root;
    process.step = &step;
  }

  // Byte pattern of source data-area sector s.
  std::uint8_t SourceData(std::uint64_t s) const { return MemoryDisk::PatternByte(kSourceStart + 10 + s); }
  std::uint8_t* DestinationData(std::uint64_t s) { return destinationDisk.Sector(kDestinationStart + 10 + s); }

  MemoryDisk sourceDisk, destinationDisk;
  clKestovarProcess process;
  clStep root;
  clDriveCopyStep step;
  CopyingDock dock;
};

}  // namespace kvtest
