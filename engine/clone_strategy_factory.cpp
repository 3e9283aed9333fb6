#include "engine/clone_strategy_factory.h"

#include <new>

#include "engine/fat/fat_folders_clone.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"
#include "engine/copy/unknown_drive_clone.h"
#include "engine/volume/volume_kind.h"

std::unique_ptr<clCustomDriveClone> MakeCloneStrategy(std::uint8_t fsKind, clKestovarProcess* process) {
  try {
    switch (fsKind) {
      case FS_FAT12: return std::make_unique<clFat12DriveFoldersClone>(process);
      case FS_FAT16: return std::make_unique<clFat16DriveFoldersClone>(process);
      case FS_FAT32: return std::make_unique<clFat32DriveFoldersClone>(process);
      case FS_NTFS: return std::make_unique<clNtfsDriveFoldersClone>(process);
      default: return std::make_unique<clUnknownDriveClone>(process);
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
