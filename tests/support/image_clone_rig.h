#pragma once
// A folders clone from a volume image (read only, the whole file is the partition) to a
// partition of the same length at LBA 2048 of a new image disk, the way the run sets it
// up: a copy process with both channels, a step under a root, the volume's strategy.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/copy/clone_result.h"
#include "engine/copy/kestovar_process.h"
#include "os/sim/devices/image_disk.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace kvtest {

inline std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

template <class Strategy>
class ImageCloneRig {
public:
  static constexpr std::uint64_t kStart = 2048;  // destination partition, in the disk's sectors
  static constexpr std::uint64_t kMargin = 64;   // sectors watched on each side of it
  static constexpr std::uint8_t kOutside = 0x5A;

  std::uint32_t Clone() {
    prepared = clone->Prepare();
    if (prepared != CLONE_OK) return prepared;
    return clone->Run();
  }

  // The destination partition as a volume image of its own, for the tools.
  bool Extract(const std::filesystem::path& to) const {
    return Run("dd status=none conv=sparse bs=1M iflag=skip_bytes,count_bytes if=" + ShellQuoted(destinationImage.string()) +
               " of=" + ShellQuoted(to.string()) + " skip=" + std::to_string(kStart * bytesPerSector) +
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
  std::unique_ptr<Strategy> clone;
  bool ready = false;
  std::uint32_t prepared = 0;

protected:
  // Both images, the margins marked; destination stays empty when either cannot be had.
  ImageCloneRig(const std::filesystem::path& sourceImage, const std::filesystem::path& work, std::uint32_t sectorSize)
      : destinationImage(work / "disk.img"), bytesPerSector(sectorSize) {
    source = clImageDisk::Open(sourceImage.string(), bytesPerSector, 1, true);
    if (!source) return;
    length = source->GetSectorCount();
    destination = clImageDisk::Create(destinationImage.string(), bytesPerSector, kStart + length + kMargin, 2);
    if (!destination) return;
    std::vector<std::uint8_t> fill(kMargin * bytesPerSector, kOutside);
    destination->Write(kStart - kMargin, fill.data(), kMargin);
    destination->Write(kStart + length, fill.data(), kMargin);
  }

  void BindChannels() {
    process.source = std::make_unique<clCloneDiskDriveRead>();
    process.source->Bind(source.get(), 0, length);
    process.source->BindSourceEntry(&entry);
    process.destination = std::make_unique<clFixedDiskDriveWrite>();
    process.destination->Bind(destination.get(), kStart, length);
    step.parent = &root;
    process.step = &step;
  }
};

}  // namespace kvtest
