#pragma once
// Destination boot records: the layout fields of a boot sector copied from the source are
// overwritten with the planned geometry. Each answers false, leaving the sector as it
// was, when the sector is shorter than 512 bytes or a planned value does not fit its field.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/copy/custom_drive_write.h"
#include "engine/volume/volume_geometry.h"

bool FillFat12BootRecord(const VolumeGeometry& geometry, std::span<std::uint8_t> sector);
bool FillFat16BootRecord(const VolumeGeometry& geometry, std::span<std::uint8_t> sector);
bool FillFat32BootRecord(const VolumeGeometry& geometry, std::span<std::uint8_t> sector, std::uint32_t rootCluster);
// mftCluster and mftMirrorCluster are written only when not 0.
bool FillNtfsBootRecord(const VolumeGeometry& geometry, std::span<std::uint8_t> sector, std::uint64_t mftCluster,
                        std::uint64_t mftMirrorCluster);

// Where the destination volume sits, for systems that boot from it: hidden sectors (the
// partition's first LBA), heads and, when driveAt is not 0, the BIOS drive number at
// that offset (FAT12/16: 36, FAT32: 64, NTFS: none). Nothing when the channel's heads is 0.
void FillBootPlacement(const clCustomDriveWrite& destination, std::span<std::uint8_t> sector, std::size_t driveAt);
