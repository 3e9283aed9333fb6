/*
 * Checks the arithmetic that turns cluster numbers into sectors, sizes a working buffer and tests
 * ranges against a limit. The cluster tests start from one small FAT-like layout and change single
 * fields, while the raw-copy test relies on the geometry's defaults. Out-of-range input has to
 * give kNoSector or false, and much of the input is chosen so that plain 32-bit or 64-bit sums
 * would wrap into a believable answer.
 */
#include "engine/volume/volume_geometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Sector = 100 + (cluster - 2) x 4 in this layout, which leaves room for clusters 2 to 226.
VolumeGeometry Fat16Like() {
  VolumeGeometry g;
  g.bytesPerSector = 512;
  g.totalSectors = 1000;
  g.clusterBytes = 2048;  // 4 sectors
  g.dataSector = 100;
  g.firstCluster = 2;
  return g;
}

struct ClusterCase {
  std::uint64_t cluster;
  std::uint64_t sector;
};

class ClusterToSector : public ::testing::TestWithParam<ClusterCase> {};

TEST_P(ClusterToSector, MapsDataAreaClustersAndRefusesTheRest) {
  EXPECT_EQ(Fat16Like().ClusterToSector(GetParam().cluster), GetParam().sector);
}

// In the last case, subtracting 2 and multiplying by 4 gives 2^64, which wraps to 0; unchecked,
// the result would be sector 100, the place of cluster 2.
INSTANTIATE_TEST_SUITE_P(Fat16, ClusterToSector,
                         ::testing::Values(ClusterCase{0, kNoSector}, ClusterCase{1, kNoSector},  // before the data area
                                           ClusterCase{2, 100}, ClusterCase{3, 104},
                                           ClusterCase{226, 996},         // last cluster: starts at 996 < 1000
                                           ClusterCase{227, kNoSector},   // would start at 1000
                                           ClusterCase{std::numeric_limits<std::uint64_t>::max(), kNoSector},
                                           ClusterCase{(std::uint64_t{1} << 62) + 2, kNoSector}));  // would wrap

TEST(VolumeGeometry, ClusterToSectorNeedsASectorSizeAndAWholeSectorCluster) {
  VolumeGeometry g = Fat16Like();
  g.bytesPerSector = 0;
  EXPECT_EQ(g.ClusterToSector(2), kNoSector);
  g = Fat16Like();
  // Half a sector makes 0 sectors per cluster in whole numbers, which would map different clusters
  // to the same sector.
  g.clusterBytes = 256;
  EXPECT_EQ(g.ClusterToSector(2), kNoSector);
}

// With no data offset and numbering from 0, a 32 KiB cluster is 64 sectors. Cluster 63 is the
// last, as 64 x 64 = 4096 is already the end.
TEST(VolumeGeometry, RawCopyClustersStartAtSectorZero) {
  VolumeGeometry g;
  g.totalSectors = 4096;
  g.clusterBytes = 32768;
  EXPECT_EQ(g.ClusterToSector(0), 0u);
  EXPECT_EQ(g.ClusterToSector(63), 63u * 64);
  EXPECT_EQ(g.ClusterToSector(64), kNoSector);
}

// Each step makes a different structure the largest, and the reserved area is compared in bytes,
// not sectors.
TEST(VolumeGeometry, MinWorkingBufferIsTheLargestStructure) {
  VolumeGeometry g;
  g.bytesPerSector = 512;
  g.rootDirBytes = 16384;
  g.reservedSectors = 32;  // 16384 bytes
  g.fatBytes = 9000;
  g.clusterBytes = 4096;
  EXPECT_EQ(g.MinWorkingBuffer(), 16384u);
  g.reservedSectors = 0xFFFFFFFF;  // must not wrap in 32 bits
  EXPECT_EQ(g.MinWorkingBuffer(), std::uint64_t{0xFFFFFFFF} * 512);
  g.reservedSectors = 1;
  g.fatBytes = 70000;
  EXPECT_EQ(g.MinWorkingBuffer(), 70000u);
}

// The first three arguments are added and the sum may equal the limit: 5 + 3 + 2 fits in 10. An
// empty range starting past the limit is still refused. In the wrapping case the sum would come
// out as 4 and seem to fit.
TEST(VolumeGeometry, RangeFitsNeverWraps) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  EXPECT_TRUE(RangeFits(0, 0, 10, 10));
  EXPECT_TRUE(RangeFits(5, 3, 2, 10));
  EXPECT_FALSE(RangeFits(5, 3, 3, 10));
  EXPECT_FALSE(RangeFits(11, 0, 0, 10));
  EXPECT_FALSE(RangeFits(kMax, 2, 0, 10));
  EXPECT_FALSE(RangeFits(kMax - 1, 1, 5, kMax));  // sum wraps past 2^64
  EXPECT_TRUE(RangeFits(kMax - 5, 1, 4, kMax));
}

}  // namespace
