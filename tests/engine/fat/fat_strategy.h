#pragma once
// The strategy the run picks for a FAT volume of the given width.
#include <memory>

#include "engine/fat/fat_folders_clone.h"

namespace kvtest {

inline std::unique_ptr<clCustomFatDriveFoldersClone> FatStrategy(int bits, clKestovarProcess* process) {
  switch (bits) {
    case 12: return std::make_unique<clFat12DriveFoldersClone>(process);
    case 16: return std::make_unique<clFat16DriveFoldersClone>(process);
    default: return std::make_unique<clFat32DriveFoldersClone>(process);
  }
}

}  // namespace kvtest
