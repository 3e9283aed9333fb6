/*
 * Follows a cluster chain through the FAT and words the first thing wrong with it. The start is
 * checked first, then each link as the walk reaches it, and the chain's length only once its end
 * has been found.
 */
#include "engine/fat/fat_chain_fault.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

std::string Cluster(std::uint32_t n) { return "cluster " + std::to_string(n); }

}  // namespace

std::string DescribeFatChainFault(const FatTable& fat, std::uint32_t maxCluster, std::uint32_t first,
                                  std::optional<std::uint64_t> byteLength, std::uint32_t clusterBytes,
                                  std::uint64_t clusterLimit) {
  if (clusterBytes == 0 || fat.EntryCount() < 3) return "has no FAT to follow";
  // The smallest of the three limits keeps each cluster accepted below inside both the FAT and the
  // seen table.
  maxCluster = std::min({maxCluster, fat.EntryCount() - 1, fat.HighestCluster()});
  if (first == 0) return "has no first cluster";
  if (first < 2 || first > maxCluster) return "starts at " + Cluster(first) + ", outside the volume";
  std::vector<bool> seen;
  try {
    seen.assign(std::uint64_t{maxCluster} + 1, false);
  } catch (const std::bad_alloc&) {
    return "cannot be followed (out of memory)";
  }
  std::uint64_t clusters = 0;
  std::uint32_t cluster = first;
  for (;;) {
    // This also bounds the walk: each pass marks a new cluster, so a damaged chain cannot run
    // forever.
    if (seen[cluster]) return "loops at " + Cluster(cluster);
    seen[cluster] = true;
    ++clusters;
    const std::uint32_t next = fat.Get(cluster);
    // The end and bad marks are tested before the range, which would report them as links outside
    // the volume.
    if (fat.IsEndOfChain(next)) break;
    if (next == 0) return "runs into a free cluster after " + Cluster(cluster);
    if (next == fat.BadCluster()) return "runs into a cluster marked bad after " + Cluster(cluster);
    if (next < 2 || next > maxCluster) {
      return "points from " + Cluster(cluster) + " to " + Cluster(next) + ", outside the volume";
    }
    cluster = next;
  }
  if (byteLength) {
    // 10000 bytes in 4096-byte clusters need 2 + 1 = 3. A length of 0 needs none, so a chain given
    // for an empty file is a fault.
    const std::uint64_t need = *byteLength / clusterBytes + (*byteLength % clusterBytes != 0 ? 1 : 0);
    if (clusters != need) {
      return "holds " + std::to_string(clusters) + " clusters where its " + std::to_string(*byteLength) +
             " bytes need " + std::to_string(need);
    }
  } else if (clusterLimit != 0 && clusters > clusterLimit) {
    return "holds " + std::to_string(clusters) + " clusters, more than any folder";
  }
  return {};
}
