#pragma once
// A FAT folders clone from a volume image onto an image disk, with the strategy of the
// volume's FAT type; destinations start full of old content.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/copy/clone_result.h"
#include "engine/fat/fat_folders_clone.h"
#include "engine/copy/kestovar_process.h"
#include "os/sim/devices/image_disk.h"
#include "tests/engine/fat/fat_strategy.h"
#include "tests/engine/fat/fat_tools.h"
#include "tests/support/image_clone_rig.h"

namespace kvtest {

class FatCloneRig : public ImageCloneRig<clCustomFatDriveFoldersClone> {
public:
  static constexpr std::uint8_t kOldContent = 0xC3;
  // Destinations up to this size start full of old content (larger ones stay sparse).
  static constexpr std::uint64_t kOldContentLimit = 80ull << 20;

  FatCloneRig(const std::filesystem::path& sourceImage, int bits, const std::filesystem::path& work,
              std::uint32_t sectorSize = 512)
      : ImageCloneRig(sourceImage, work, sectorSize) {
    if (!destination) return;
    if (length * bytesPerSector <= kOldContentLimit) {
      std::vector<std::uint8_t> old(std::size_t{2048} * bytesPerSector, kOldContent);
      for (std::uint64_t at = 0; at < length; at += 2048) {
        destination->Write(kStart + at, old.data(), static_cast<std::uint32_t>(std::min<std::uint64_t>(2048, length - at)));
      }
    }
    BindChannels();
    clone = FatStrategy(bits, &process);
    ready = process.source->Open();
  }
};

// A cheap fingerprint of a whole file, for "the source is unchanged".
inline std::string FileDigest(const std::filesystem::path& path) {
  int status = -1;
  const std::string out = RunCapture("md5sum " + Quoted(path.string()), &status);
  return status == 0 ? out.substr(0, 32) : std::string();
}

}  // namespace kvtest
