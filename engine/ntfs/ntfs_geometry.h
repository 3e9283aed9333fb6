#pragma once
// NTFS layouts: loaded from a source boot sector and planned for a destination partition.
#include <cstdint>
#include <span>

#include "engine/volume/volume_geometry.h"

// Sizes an MFT or index record may have.
inline constexpr std::uint32_t kMinNtfsRecordBytes = 256;
inline constexpr std::uint32_t kMaxNtfsRecordBytes = 65536;

// What an NTFS boot sector tells beyond the layout.
struct NtfsBootFacts {
  std::uint64_t mftCluster = 0;  // first cluster of the MFT, inside the partition
};

// Source side; geometry arrives bound to the partition as for the FAT loaders and changes
// only on success. CLONE_OK or CLONE_FORMAT_ERROR.
std::uint32_t LoadNtfsGeometry(std::span<const std::uint8_t> bootSector, VolumeGeometry& geometry,
                               NtfsBootFacts* facts = nullptr);

// Destination side: geometry holds the destination's bytesPerSector and totalSectors and
// the source's clusterBytes. Always 1024-byte MFT and 4096-byte index records (at least a
// sector each). false (geometry unchanged) when the partition cannot hold a volume.
bool PlanNtfsGeometry(VolumeGeometry& geometry);

// The boot sector's record-size byte: v >= 1 means v clusters, v <= 0 means 2^-v bytes.
// 0 when the value gives no usable size.
std::uint64_t DecodeNtfsRecordSize(std::uint8_t value, std::uint32_t clusterBytes);
// The byte for a record of `bytes` (a power of two): clusters when at least one cluster,
// else -n with 2^n = bytes.
std::uint8_t EncodeNtfsRecordSize(std::uint32_t bytes, std::uint32_t clusterBytes);
