#include "engine/volume/volume_geometry.h"

#include <algorithm>

std::uint64_t VolumeGeometry::ClusterToSector(std::uint64_t cluster) const {
  if (cluster < firstCluster || bytesPerSector == 0) return kNoSector;
  const std::uint64_t perCluster = clusterBytes / bytesPerSector;
  // A cluster smaller than a sector would put every cluster on the same sector.
  if (perCluster == 0 || dataSector >= totalSectors) return kNoSector;
  const std::uint64_t index = cluster - firstCluster;
  const std::uint64_t room = totalSectors - dataSector;
  // index * perCluster < room, checked by division so huge cluster numbers cannot wrap.
  if (index >= room / perCluster + (room % perCluster != 0 ? 1 : 0)) return kNoSector;
  return index * perCluster + dataSector;
}

std::uint64_t VolumeGeometry::MinWorkingBuffer() const {
  const std::uint64_t reservedBytes = std::uint64_t{reservedSectors} * bytesPerSector;
  return std::max({std::uint64_t{rootDirBytes}, reservedBytes, std::uint64_t{fatBytes}, std::uint64_t{clusterBytes}});
}
