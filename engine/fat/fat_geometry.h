#pragma once
// FAT12, FAT16 and FAT32 layouts: loaded from a source boot sector, and planned for a
// destination partition of a given length.
#include <cstdint>
#include <span>

#include "engine/volume/volume_geometry.h"

// Cluster-count classes: a volume's FAT type follows from its data cluster count alone.
inline constexpr std::uint64_t kFat16MinClusters = 4085;   // FAT12 below
inline constexpr std::uint64_t kFat32MinClusters = 65525;  // FAT16 below
inline constexpr std::uint64_t kFat32MaxClusters = 0x0FFFFFF5;
// The largest cluster the plans give out (sectors per cluster is one byte on disk, and no
// system mounts more than 128 of them).
inline constexpr std::uint32_t kMaxPlanClusterBytes = 0x40000;
inline constexpr std::uint32_t kMaxSectorsPerCluster = 128;
// What the FAT total-sector fields can hold.
inline constexpr std::uint64_t kMaxFatVolumeSectors = 0xFFFFFFFF;

// What a FAT boot sector tells beyond the layout.
struct FatBootFacts {
  std::uint32_t maxCluster = 0;   // number of FAT entries - 1 (the read channel's maxCluster)
  std::uint32_t rootCluster = 0;  // FAT32: first cluster of the root directory; 0 when missing (< 2)
};

// Source side. geometry arrives bound to the partition (bytesPerSector = the disk's,
// totalSectors = the partition's length); every field is checked against them and the
// geometry changes only on success. CLONE_OK, or CLONE_FORMAT_ERROR for a boot sector
// that does not describe a volume of this kind inside the partition.
std::uint32_t LoadFat1216Geometry(std::span<const std::uint8_t> bootSector, VolumeGeometry& geometry,
                                  FatBootFacts* facts = nullptr);
std::uint32_t LoadFat32Geometry(std::span<const std::uint8_t> bootSector, VolumeGeometry& geometry,
                                FatBootFacts* facts = nullptr);

// Destination side. geometry holds the destination's bytesPerSector and totalSectors, and
// the source's reservedSectors, clusterBytes (and rootDirBytes for FAT12/16). On success
// the layout fields are set and the volume's data cluster count lies in the type's class;
// false (geometry unchanged) when no cluster size fits.
bool PlanFat12Geometry(VolumeGeometry& geometry);
bool PlanFat16Geometry(VolumeGeometry& geometry);
bool PlanFat32Geometry(VolumeGeometry& geometry);

// The source's own layout for the destination: its reserved area, FAT size and count,
// root directory and cluster size over the sectors its volume spans, which hold what the
// source holds by definition. destination holds the destination's bytesPerSector and
// totalSectors; false (destination unchanged) when its sectors differ from the source's
// or the partition is shorter than the source's volume.
bool KeepSourceFatGeometry(const VolumeGeometry& source, std::uint64_t sourceVolumeSectors,
                           VolumeGeometry& destination);
// The FATs a layout has: 1 or 2.
inline std::uint32_t FatCount(const VolumeGeometry& geometry) { return geometry.fat2Sector != 0 ? 2 : 1; }

// Sectors a FAT volume on this partition can span: the FAT fields hold 32 bits.
std::uint64_t FatVolumeSectors(const VolumeGeometry& geometry);
// Data clusters of a FAT layout (whole clusters between dataSector and the volume's end).
std::uint64_t FatDataClusters(const VolumeGeometry& geometry);
