#pragma once
// A FAT folders clone from a volume image (read only, the whole file is the partition)
// to a partition of the same length at LBA 2048 of a new image disk, the way the run
// sets it up: a copy process with both channels, a step under a root, the strategy of
// the volume's FAT type.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/clone_result.h"
#include "engine/fat_folders_clone.h"
#include "engine/kestovar_process.h"
#include "os/sim/image_disk.h"
#include "tests/fat/fat_strategy.h"
#include "tests/fat/fat_tools.h"

namespace kvtest {

class FatCloneRig {
public:
  static constexpr std::uint64_t kStart = 2048;   // destination partition, in the disk's sectors
  static constexpr std::uint64_t kMargin = 64;    // sectors watched on each side of it
  static constexpr std::uint8_t kOutside = 0x5A;
  static constexpr std::uint8_t kOldContent = 0xC3;
  // Destinations up to this size start full of old content (larger ones stay sparse).
  static constexpr std::uint64_t kOldContentLimit = 80ull << 20;

  FatCloneRig(const std::filesystem::path& sourceImage, int bits, const std::filesystem::path& work,
              std::uint32_t sectorSize = 512)
      : destinationImage(work / "disk.img"), bytesPerSector(sectorSize) {
    source = clImageDisk::Open(sourceImage.string(), bytesPerSector, 1, true);
    if (!source) return;
    length = source->GetSectorCount();
    destination = clImageDisk::Create(destinationImage.string(), bytesPerSector, kStart + length + kMargin, 2);
    if (!destination) return;
    std::vector<std::uint8_t> fill(kMargin * bytesPerSector, kOutside);
    destination->Write(kStart - kMargin, fill.data(), kMargin);
    destination->Write(kStart + length, fill.data(), kMargin);
    if (length * bytesPerSector <= kOldContentLimit) {
      std::vector<std::uint8_t> old(std::size_t{2048} * bytesPerSector, kOldContent);
      for (std::uint64_t at = 0; at < length; at += 2048) {
        destination->Write(kStart + at, old.data(), static_cast<std::uint32_t>(std::min<std::uint64_t>(2048, length - at)));
      }
    }
    process.source = std::make_unique<clCloneDiskDriveRead>();
    process.source->Bind(source.get(), 0, length);
    process.source->BindSourceEntry(&entry);
    process.destination = std::make_unique<clFixedDiskDriveWrite>();
    process.destination->Bind(destination.get(), kStart, length);
    step.parent = &root;
    process.step = &step;
    clone = FatStrategy(bits, &process);
    ready = process.source->Open();
  }

  std::uint32_t Clone() {
    prepared = clone->Prepare();
    if (prepared != CLONE_OK) return prepared;
    return clone->Run();
  }

  // The destination partition as a volume image of its own, for the tools.
  bool Extract(const std::filesystem::path& to) const {
    return Run("dd status=none conv=sparse bs=1M iflag=skip_bytes,count_bytes if=" + Quoted(destinationImage.string()) +
               " of=" + Quoted(to.string()) + " skip=" + std::to_string(kStart * bytesPerSector) +
               " count=" + std::to_string(length * bytesPerSector)) == 0;
  }

  // The sectors on both sides of the partition still hold what they held.
  bool OutsideUntouched() {
    std::vector<std::uint8_t> b(kMargin * bytesPerSector);
    for (const std::uint64_t at : {kStart - kMargin, kStart + length}) {
      if (!destination->Read(at, b.data(), kMargin)) return false;
      if (!std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == kOutside; })) return false;
    }
    return true;
  }

  std::filesystem::path destinationImage;
  std::uint32_t bytesPerSector;  // of both disks
  std::unique_ptr<clImageDisk> source, destination;
  std::uint64_t length = 0;
  PartitionEntry entry;
  clKestovarProcess process;
  clStep root;
  clDriveCopyStep step;
  std::unique_ptr<clCustomFatDriveFoldersClone> clone;
  bool ready = false;
  std::uint32_t prepared = 0;
};

// A cheap fingerprint of a whole file, for "the source is unchanged".
inline std::string FileDigest(const std::filesystem::path& path) {
  int status = -1;
  const std::string out = RunCapture("md5sum " + Quoted(path.string()), &status);
  return status == 0 ? out.substr(0, 32) : std::string();
}

}  // namespace kvtest
