// The FAT folders clone over an untrusted source volume: whatever the boot sector, FAT
// and directories say, the strategy ends with a result code, never writes the source,
// and never writes outside the destination partition. The input is a partition length,
// an unreadable sector, and the sectors of the volume that are not zero.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/copy/clone_result.h"
#include "engine/fat/fat_folders_clone.h"
#include "engine/volume/volume_kind.h"
#include "fuzz/engine/clone_fuzz_rig.h"

namespace {

// Enough for a FAT32 volume of 512-byte clusters, small enough to stay quick.
constexpr std::uint64_t kMaxSectors = 72000;

std::unique_ptr<clCustomFatDriveFoldersClone> StrategyFor(std::uint8_t kind, clKestovarProcess* process) {
  switch (kind) {
    case FS_FAT12: return std::make_unique<clFat12DriveFoldersClone>(process);
    case FS_FAT16: return std::make_unique<clFat16DriveFoldersClone>(process);
    case FS_FAT32: return std::make_unique<clFat32DriveFoldersClone>(process);
    default: return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::CloneFuzzRig rig(data, size, kMaxSectors, 0x00);
  if (!rig.opened) return 0;
  const std::unique_ptr<clCustomFatDriveFoldersClone> clone = StrategyFor(rig.process.source->fsKind, &rig.process);
  if (!clone) return 0;
  if (clone->Prepare() == CLONE_OK) clone->Run();
  return 0;
}
