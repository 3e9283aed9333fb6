// A structure whose runs lie out of disk order is read in disk order, and still arrives in
// its own order; a read that fails anywhere fails the whole structure.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/copy/extent_list.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_volume.h"
#include "tests/engine/ntfs/ntfs_builder.h"

namespace {

using kvtest::ntfsb::MemoryVolume;

class LoggingVolume : public MemoryVolume {
public:
  std::vector<std::uint64_t> starts;
  std::uint64_t badSector = ~std::uint64_t{0};
  bool ReadData(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override {
    // Logged before the refusal below, so a failed request also counts in the order check.
    starts.push_back(sector);
    // Testing for >= first keeps the subtraction from wrapping, and subtracting instead of adding
    // count keeps the default of ~0 from matching ordinary requests.
    if (badSector >= sector && badSector - sector < count) return false;
    return MemoryVolume::ReadData(sector, buffer, count);
  }
};

struct ClusterRun {
  std::uint64_t cluster, clusters;
};

struct Case {
  const char* name;
  std::vector<ClusterRun> runs;  // in VCN order
  // A cluster number on the volume, not a VCN.
  std::uint64_t badCluster;  // ~0: none
};

class MetadataDiskOrder : public ::testing::TestWithParam<Case> {};

TEST_P(MetadataDiskOrder, ReadsAscendingAndKeepsTheVcnOrder) {
  const Case& c = GetParam();
  LoggingVolume v;
  for (std::uint64_t k = 0; k < MemoryVolume::kClusters; ++k) {
    // Marks the first byte of each sector with the low byte of its cluster number. Cluster 300
    // gives 44, and within any one case the clusters used have distinct marks.
    for (std::uint32_t i = 0; i < MemoryVolume::kClusterBytes; i += 512) v.Cluster(k)[i] = static_cast<std::uint8_t>(k);
  }
  if (c.badCluster != ~std::uint64_t{0}) v.badSector = c.badCluster * (MemoryVolume::kClusterBytes / 512) + 3;
  ExtentList extents;
  ASSERT_TRUE(extents.Allocate(static_cast<std::uint32_t>(c.runs.size())));
  // For the runs {300, 2}, {120, 1}, {200, 3}, {60, 1} this becomes 300, 301, 120, 200, 201, 202,
  // 60, while the disk is to be read at 60, 120, 200, 300.
  std::vector<std::uint64_t> vcnOrder;  // the cluster at each VCN
  for (const ClusterRun& r : c.runs) {
    ASSERT_TRUE(extents.Add(r.cluster, r.clusters));
    for (std::uint64_t k = 0; k < r.clusters; ++k) vcnOrder.push_back(r.cluster + k);
  }
  clNtfsVolume volume(v);
  NtfsData data;
  const std::uint64_t bytes = vcnOrder.size() * MemoryVolume::kClusterBytes;
  const std::uint32_t r = ReadMetaData(volume, extents, bytes, bytes, data);
  // Checked before the failure branch returns, so the order must hold for reads that end in an
  // error too. Being strict, it also rules out a second request from the same start.
  for (std::size_t i = 1; i < v.starts.size(); ++i) EXPECT_LT(v.starts[i - 1], v.starts[i]) << "request " << i;
  if (c.badCluster != ~std::uint64_t{0}) {
    EXPECT_EQ(r, NTFS_READ_FAILED);
    return;
  }
  ASSERT_EQ(r, NTFS_OK);
  // One request for each run: none is split, and no two runs in these cases touch on disk.
  EXPECT_EQ(v.starts.size(), c.runs.size());
  for (std::size_t k = 0; k < vcnOrder.size(); ++k) {
    for (std::uint32_t i = 0; i < MemoryVolume::kClusterBytes; i += 512) {
      // Data is indexed by VCN whatever the read order was: in the backwards case the first
      // cluster must hold 44 from cluster 300, though cluster 60 was read first.
      ASSERT_EQ(data.bytes()[k * MemoryVolume::kClusterBytes + i], static_cast<std::uint8_t>(vcnOrder[k])) << "vcn " << k;
    }
  }
}

// In the last case the bad cluster 301 belongs to the first run by VCN but the last on disk, so
// the failure comes after the reads at 60 and 120 have succeeded. Case names use underscores
// because they become test names, where GoogleTest does not accept spaces.
INSTANTIATE_TEST_SUITE_P(Runs, MetadataDiskOrder,
                         ::testing::Values(Case{"ascending", {{20, 2}, {40, 1}, {90, 3}}, ~std::uint64_t{0}},
                                           Case{"grown_backwards", {{300, 2}, {120, 1}, {200, 3}, {60, 1}}, ~std::uint64_t{0}},
                                           Case{"one_run", {{77, 5}}, ~std::uint64_t{0}},
                                           Case{"bad_sector_in_a_late_run", {{300, 2}, {120, 1}, {60, 1}}, 120},
                                           Case{"bad_sector_in_the_first_run", {{300, 2}, {120, 1}, {60, 1}}, 301}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
