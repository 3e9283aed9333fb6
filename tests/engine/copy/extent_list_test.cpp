// Extent lists: where a file's sectors lie, and reading them back through a channel.
#include "engine/copy/extent_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/copy/disk_drive_read.h"
#include "tests/engine/copy/channel_fixture.h"
#include "tests/support/memory_disk.h"

namespace {

using kvtest::MemoryDisk;

constexpr std::uint64_t kStart = 100;

// A cluster c begins at data-area sector (c - 2) * 4, so cluster 5 at 12 and cluster 20 at 72.
VolumeGeometry FatLike() {
  VolumeGeometry g;
  g.totalSectors = 2000;
  g.clusterBytes = 2048;  // 4 sectors
  g.dataSector = 10;
  g.firstCluster = 2;
  return g;
}

// Extents are given as length, then start. Allocate fixes how many the list will take, so it comes
// before the first Add.
ExtentList List(std::initializer_list<Extent> extents) {
  ExtentList list;
  EXPECT_TRUE(list.Allocate(static_cast<std::uint32_t>(extents.size())));
  for (const Extent& e : extents) EXPECT_TRUE(list.Add(e.start, e.length));
  return list;
}

TEST(ExtentList, HoldsExactlyTheCountedExtents) {
  ExtentList list;
  ASSERT_TRUE(list.Allocate(2));
  EXPECT_TRUE(list.Add(5, 3));
  EXPECT_TRUE(list.Add(kSparseStart, 4));
  EXPECT_FALSE(list.Add(20, 1));  // not counted
  EXPECT_EQ(list.count(), 2u);
  // 3 + 4 = 7; the refused extent has left the total alone.
  EXPECT_EQ(list.totalClusters, 7u);  // sparse clusters count in the file
  EXPECT_TRUE(list[1].sparse());

  // Allocating again empties the list and resets the total, so a list can be reused.
  ASSERT_TRUE(list.Allocate(2));
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.totalClusters, 0u);
  EXPECT_TRUE(list.Add(1, std::numeric_limits<std::uint64_t>::max()));
  // There is still room for a second extent here, so the refusal comes from the total alone.
  EXPECT_FALSE(list.Add(2, 1));  // the total would wrap
}

// For an offset in the file: how many sectors follow in the same extent, and where the first lies
// in the data area.
struct MapCase {
  const char* what;
  std::uint64_t offset;
  std::uint64_t sectors;
  std::uint64_t location;
};

class MapSector : public ::testing::TestWithParam<MapCase> {};

// Clusters 5-7, a sparse cluster, then cluster 20: data-area sectors 12-23 and 72-75.
TEST_P(MapSector, CountsToTheEndOfTheExtent) {
  // The file has 20 sectors: 0 to 11 in the first extent, 12 to 15 in the hole, 16 to 19 in
  // cluster 20. Offset 17 is the second sector of that cluster, so it maps to 72 + 1 = 73 with 3
  // sectors left. A hole has a length but no location; past the end both are missing.
  const ExtentList list = List({{3, 5}, {1, kSparseStart}, {1, 20}});
  const ExtentMapping m = MapSectorInExtents(FatLike(), list, GetParam().offset);
  EXPECT_EQ(m.sectors, GetParam().sectors) << GetParam().what;
  EXPECT_EQ(m.location, GetParam().location) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Offsets, MapSector,
                         ::testing::Values(MapCase{"first sector", 0, 12, 12},
                                           MapCase{"middle of a cluster: to the extent's end", 6, 6, 18},
                                           MapCase{"last sector of the extent", 11, 1, 23},
                                           MapCase{"sparse", 13, 3, kNoSector},
                                           MapCase{"after the hole", 17, 3, 73},
                                           MapCase{"past the end", 20, 0, kNoSector}));

TEST(MapSectorInExtents, ImpossibleExtentsMapNowhere) {
  VolumeGeometry g = FatLike();
  EXPECT_EQ(MapSectorInExtents(g, List({{1, 1}}), 0).sectors, 0u);  // cluster 1 is before the data area
  // A start this close to the largest number would wrap when turned into sectors, and might then
  // look like a valid place.
  EXPECT_EQ(MapSectorInExtents(g, List({{2, std::numeric_limits<std::uint64_t>::max() - 1}}), 0).sectors, 0u);
  // 256 / 512 gives zero sectors in a cluster, which the mapping must catch before it counts or
  // divides by it.
  g.clusterBytes = 256;  // smaller than a sector
  EXPECT_EQ(MapSectorInExtents(g, List({{1, 5}}), 0).sectors, 0u);
}

// The channel covers 2000 sectors from disk sector 100, on a disk of 4096 whose sectors are filled
// with a pattern that depends on their number.
class ExtentReads : public ::testing::Test {
protected:
  ExtentReads() : disk(4096) {
    disk.FillPattern();
    read.Bind(&disk, kStart, 2000);
    const VolumeGeometry g = FatLike();
    read.geometry.clusterBytes = g.clusterBytes;
    read.geometry.dataSector = g.dataSector;
    read.geometry.firstCluster = g.firstCluster;
  }
  // Partition start, then the 10 sectors before the data area, then the sector itself.
  std::uint8_t PatternOfDataSector(std::uint64_t s) { return MemoryDisk::PatternByte(kStart + 10 + s); }
  MemoryDisk disk;
  clDiskDriveRead read;
};

TEST_F(ExtentReads, PiecesFromEachExtentAndZerosForHoles) {
  const ExtentList list = List({{3, 5}, {1, kSparseStart}, {1, 20}});
  // Filled with 0x77 so that zeros for the hole have to be written by the read and cannot be left
  // over.
  std::vector<std::uint8_t> buf(10 * 512, 0x77);
  // File sectors 6 to 11 come from data sectors 18 to 23, and sectors 12 to 15 are the hole.
  ASSERT_TRUE(ReadExtentSectors(read, list, buf, 6, 10));
  for (int i = 0; i < 10; ++i) {
    const std::uint64_t fileSector = 6 + i;
    std::uint8_t want = 0;
    if (fileSector < 12) want = PatternOfDataSector(12 + (fileSector - 0));
    else if (fileSector >= 16) want = PatternOfDataSector(72 + (fileSector - 16));
    EXPECT_TRUE(kvtest::AllBytes(buf.data() + i * 512, 512, want)) << "file sector " << fileSector;
  }
}

TEST_F(ExtentReads, FailsPastTheFileOrTheBuffer) {
  const ExtentList list = List({{2, 5}});
  std::vector<std::uint8_t> buf(16 * 512);
  // Two clusters are 8 sectors, and 4 + 5 = 9 passes the end. The read fails as a whole instead of
  // returning the part that exists.
  EXPECT_FALSE(ReadExtentSectors(read, list, buf, 4, 5));  // only 4 sectors left
  // One byte short of a sector is already too small a buffer.
  EXPECT_FALSE(ReadExtentSectors(read, list, std::span<std::uint8_t>(buf).first(511), 0, 1));
  EXPECT_TRUE(ReadExtentSectors(read, list, buf, 4, 4));
}

TEST_F(ExtentReads, WholeFileIntoOneBufferOrNothing) {
  std::vector<std::uint8_t> data;
  ExtentList list = List({{1, 9}, {2, 3}});
  list.byteLength = 5000;
  ASSERT_TRUE(ReadExtentData(read, list, data));
  // The buffer holds whole clusters, 6144 bytes, not the file's 5000; a caller has to use
  // byteLength to find the end of the data.
  ASSERT_EQ(data.size(), 3u * 2048);
  // The data follows the order of the list, not of the disk: cluster 9 at data sector 28 comes
  // first, then cluster 3 at 4.
  EXPECT_TRUE(kvtest::AllBytes(data.data(), 512, PatternOfDataSector(28)));
  EXPECT_TRUE(kvtest::AllBytes(data.data() + 2048, 512, PatternOfDataSector(4)));

  // Cluster 600 begins at volume sector 10 + 598 * 4 = 2402, past the partition's 2000 but still
  // on the disk, so it is the partition's limit that stops the read.
  const ExtentList outside = List({{1, 600}});  // starts past the partition
  EXPECT_FALSE(ReadExtentData(read, outside, data));
  // The data from the earlier read is gone too, so a failure cannot be taken for a file.
  EXPECT_TRUE(data.empty());
}

}  // namespace
