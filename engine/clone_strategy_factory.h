#pragma once
// Which strategy copies a partition, by the kind its first sector was identified as.
#include <cstdint>
#include <memory>

#include "engine/copy/custom_drive_clone.h"

// FAT12/16/32 are rebuilt from their used data; every other kind, NTFS included for now,
// is copied sector by sector, which is always a faithful clone. Null only when memory
// runs out.
std::unique_ptr<clCustomDriveClone> MakeCloneStrategy(std::uint8_t fsKind, clKestovarProcess* process);
