#pragma once
// What is wrong with a cluster chain that FatChainToExtents refused, in the user's words,
// so that a refusal or a fallback can name the cluster where the chain goes astray.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/fat/fat_table.h"

// "loops at cluster 1234", "runs into free cluster 77 after cluster 76", "holds 9
// clusters where its 4096 bytes need 2" ...; empty when the chain is sound. With
// byteLength the chain is a file's; without, a folder's of at most clusterLimit clusters
// (0: no limit).
std::string DescribeFatChainFault(const FatTable& fat, std::uint32_t maxCluster, std::uint32_t first,
                                  std::optional<std::uint64_t> byteLength, std::uint32_t clusterBytes,
                                  std::uint64_t clusterLimit = 0);
