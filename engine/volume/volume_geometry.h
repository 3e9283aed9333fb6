#pragma once
// The layout of one volume in partition-relative sectors, shared by the read and
// write channels.
#include <cstdint>

// "No sector": what ClusterToSector answers for a cluster outside the volume.
inline constexpr std::uint64_t kNoSector = ~std::uint64_t{0};
// A channel's partition start before it is bound.
inline constexpr std::uint64_t kUnsetStart = ~std::uint64_t{0};

struct VolumeGeometry {
  std::uint32_t bytesPerSector = 512;
  std::uint64_t totalSectors = 0;     // partition length
  std::uint32_t clusterBytes = 0;     // raw copies: size of one copy unit
  std::uint32_t reservedSectors = 0;  // FAT: sectors before the first FAT
  std::uint32_t rootDirBytes = 0;     // FAT12/16 fixed root directory; else 0
  std::uint32_t fatBytes = 0;         // one FAT
  std::uint32_t fat1Sector = 0;
  std::uint32_t fat2Sector = 0;       // 0 with a single FAT
  std::uint32_t rootDirSector = 0;    // FAT12/16; 32 bits so a large reserved area cannot wrap it
  std::uint32_t dataSector = 0;       // first sector of the cluster area
  std::uint32_t firstCluster = 0;     // 2 for FAT, 0 for NTFS and raw copies
  std::uint32_t mftRecordBytes = 1024;
  std::uint32_t indexRecordBytes = 4096;

  // The partition sector of a cluster, or kNoSector when the cluster lies before the
  // data area or at/after the end of the partition.
  std::uint64_t ClusterToSector(std::uint64_t cluster) const;
  // Smallest buffer that holds any single structure the channels move in one piece.
  std::uint64_t MinWorkingBuffer() const;
  // Sectors covering `bytes` whole sectors; 0 when the sector size is unknown.
  std::uint32_t SectorsIn(std::uint32_t bytes) const { return bytesPerSector == 0 ? 0 : bytes / bytesPerSector; }
};

// True when [first + offset, first + offset + count) lies within [0, total), computed
// without wrap-around for any 64-bit inputs.
constexpr bool RangeFits(std::uint64_t first, std::uint64_t offset, std::uint64_t count, std::uint64_t total) {
  if (first > total) return false;
  std::uint64_t room = total - first;
  if (offset > room) return false;
  room -= offset;
  return count <= room;
}
