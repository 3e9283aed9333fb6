// NTFS layouts read from boot sectors and planned for destination partitions, and the
// boot sector's record-size bytes.
#include "engine/ntfs/ntfs_geometry.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/copy/clone_result.h"
#include "tests/engine/volume/boot_sector_builder.h"

namespace {

using kvtest::NtfsBoot;
using kvtest::NtfsBootFields;

// Sets what the disk supplies; the defaults left in the other fields are what the refusal tests
// below compare with.
VolumeGeometry Bound(std::uint64_t totalSectors, std::uint32_t bytesPerSector = 512) {
  VolumeGeometry g;
  g.bytesPerSector = bytesPerSector;
  g.totalSectors = totalSectors;
  return g;
}

struct SizeCase {
  std::uint8_t value;
  std::uint32_t clusterBytes;
  std::uint64_t bytes;
};

class NtfsRecordSizeBytes : public ::testing::TestWithParam<SizeCase> {};

// The byte is read as signed. A positive value counts clusters, so 2 x 4096 = 8192. Otherwise its
// negation is an exponent: 0xF6 is -10, giving 2^10 = 1024, whatever the cluster size. 0x80 is
// -128, an exponent beyond 64 bits, and comes back as 0.
TEST_P(NtfsRecordSizeBytes, DecodeAsClustersOrPowersOfTwo) {
  EXPECT_EQ(DecodeNtfsRecordSize(GetParam().value, GetParam().clusterBytes), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Values, NtfsRecordSizeBytes,
                         ::testing::Values(SizeCase{0xF6, 4096, 1024}, SizeCase{2, 4096, 8192},
                                           SizeCase{1, 512, 512}, SizeCase{0xF4, 65536, 4096},
                                           SizeCase{0x00, 4096, 1},     // 2^0
                                           SizeCase{0x80, 4096, 0}));  // 2^128: no size

// The inverse of the decoder: 8192 / 4096 gives 2 clusters, while 1024 is less than a 4096-byte
// cluster and becomes -10, stored as 0xF6.
TEST(NtfsRecordSize, EncodesClustersWhenAtLeastOneElseAPowerOfTwo) {
  EXPECT_EQ(EncodeNtfsRecordSize(1024, 4096), 0xF6);
  EXPECT_EQ(EncodeNtfsRecordSize(4096, 4096), 1);
  EXPECT_EQ(EncodeNtfsRecordSize(8192, 4096), 2);
  EXPECT_EQ(EncodeNtfsRecordSize(1024, 512), 2);
  EXPECT_EQ(EncodeNtfsRecordSize(4096, 65536), 0xF4);
}

TEST(LoadNtfsGeometry, ClustersAndRecordSizesWithoutFatFields) {
  VolumeGeometry g = Bound(40960);
  // The stale values must be cleared by the load. If they stayed, cluster numbers would map 77
  // sectors too far and two clusters off.
  g.dataSector = 77;  // left over from something else: an NTFS layout has no data area offset
  g.firstCluster = 2;
  NtfsBootFacts facts;
  ASSERT_EQ(LoadNtfsGeometry(NtfsBoot({}), g, &facts), CLONE_OK);
  EXPECT_EQ(g.bytesPerSector, 512u);
  EXPECT_EQ(g.totalSectors, 40960u);
  EXPECT_EQ(g.clusterBytes, 4096u);
  EXPECT_EQ(g.mftRecordBytes, 1024u);
  EXPECT_EQ(g.indexRecordBytes, 4096u);
  EXPECT_EQ(g.dataSector, 0u);
  EXPECT_EQ(g.firstCluster, 0u);
  EXPECT_EQ(g.fatBytes, 0u);
  EXPECT_EQ(facts.mftCluster, 4u);
}

struct BadNtfs {
  const char* what;
  std::function<void(NtfsBootFields&)> change;
};

class NtfsBootFieldChecks : public ::testing::TestWithParam<BadNtfs> {};

// Builds a valid boot sector, spoils one field and expects a refusal that writes nothing.
TEST_P(NtfsBootFieldChecks, BadValueIsAFormatError) {
  NtfsBootFields f;
  GetParam().change(f);
  VolumeGeometry g = Bound(40960);
  EXPECT_EQ(LoadNtfsGeometry(NtfsBoot(f), g), CLONE_FORMAT_ERROR) << GetParam().what;
  // Bound sets neither this field nor the next, so 0 and 1024 are the defaults of a fresh
  // geometry, untouched by the failed load.
  EXPECT_EQ(g.clusterBytes, 0u);
  EXPECT_EQ(g.mftRecordBytes, 1024u);
}

// Some values need working out. 0xF9 is -7, so 2^7 = 128 bytes. 32 clusters of 4096 are 128 KiB,
// above the 64 KiB limit. 40960 sectors at 8 per cluster end at cluster 5119, so 5120 is the first
// one outside. The last case times 8 exceeds 64 bits, so the range has to be checked without
// trusting that product.
INSTANTIATE_TEST_SUITE_P(
    Fields, NtfsBootFieldChecks,
    ::testing::Values(BadNtfs{"sector size other than the disk's", [](NtfsBootFields& f) { f.bytesPerSector = 4096; }},
                      BadNtfs{"no sectors per cluster", [](NtfsBootFields& f) { f.sectorsPerCluster = 0; }},
                      BadNtfs{"sectors per cluster not a power of two", [](NtfsBootFields& f) { f.sectorsPerCluster = 6; }},
                      BadNtfs{"sectors per cluster in the large-cluster form", [](NtfsBootFields& f) { f.sectorsPerCluster = 0xF4; }},
                      BadNtfs{"MFT record of 128 bytes", [](NtfsBootFields& f) { f.mftRecord = 0xF9; }},
                      BadNtfs{"MFT record of 2^128 bytes", [](NtfsBootFields& f) { f.mftRecord = 0x80; }},
                      BadNtfs{"MFT record of 3 clusters", [](NtfsBootFields& f) { f.mftRecord = 3; }},
                      BadNtfs{"index record of 32 clusters", [](NtfsBootFields& f) { f.indexRecord = 32; }},
                      BadNtfs{"index record of 0 bytes", [](NtfsBootFields& f) { f.indexRecord = 0; }},
                      BadNtfs{"MFT past the partition", [](NtfsBootFields& f) { f.mftCluster = 5120; }},
                      BadNtfs{"MFT cluster that wraps", [](NtfsBootFields& f) { f.mftCluster = ~0ull / 4; }}));

// Upper limits together: one 128-sector cluster and 0xF0, which is -16 and so 2^16, both give
// 65536 bytes. The MFT is at cluster 319, whose sectors 40832 to 40959 end exactly with the
// partition.
TEST(LoadNtfsGeometry, LargestRecordsAndLastClusterStillLoad) {
  NtfsBootFields f;
  f.sectorsPerCluster = 128;  // 64 KiB
  f.mftRecord = 1;
  f.indexRecord = 0xF0;  // 64 KiB
  f.mftCluster = 40960 / 128 - 1;
  VolumeGeometry g = Bound(40960);
  ASSERT_EQ(LoadNtfsGeometry(NtfsBoot(f), g), CLONE_OK);
  EXPECT_EQ(g.mftRecordBytes, 65536u);
  EXPECT_EQ(g.indexRecordBytes, 65536u);
}

// The cluster size is taken from the input but the record sizes are not: they are planned as 1024
// and 4096 bytes, whatever the source had.
TEST(PlanNtfsGeometry, AlwaysSmallRecordsOfAtLeastOneSector) {
  VolumeGeometry g = Bound(1 << 20);
  g.clusterBytes = 65536;
  g.mftRecordBytes = 4096;  // what the source used does not matter
  g.indexRecordBytes = 65536;
  g.dataSector = 9;
  ASSERT_TRUE(PlanNtfsGeometry(g));
  EXPECT_EQ(g.clusterBytes, 65536u);
  EXPECT_EQ(g.mftRecordBytes, 1024u);
  EXPECT_EQ(g.indexRecordBytes, 4096u);
  EXPECT_EQ(g.dataSector, 0u);

  // A record cannot be smaller than a sector, so with 4096-byte sectors the 1024-byte MFT record
  // grows to 4096, as does the 512-byte cluster.
  g = Bound(1 << 20, 4096);
  g.clusterBytes = 512;  // raised to a sector
  ASSERT_TRUE(PlanNtfsGeometry(g));
  EXPECT_EQ(g.clusterBytes, 4096u);
  EXPECT_EQ(g.mftRecordBytes, 4096u);
  EXPECT_EQ(g.indexRecordBytes, 4096u);
}

// The boot sector's count ends at 128 sectors per cluster, so 2048 is reduced to that and the plan
// still succeeds. A partition of one sector or a sector size of 0 cannot be planned at all.
TEST(PlanNtfsGeometry, ClustersTheBootSectorCannotDescribeAreCapped) {
  VolumeGeometry g = Bound(1 << 20);
  g.clusterBytes = 1 << 20;  // 2048 sectors
  ASSERT_TRUE(PlanNtfsGeometry(g));
  EXPECT_EQ(g.clusterBytes, 128u * 512);
  g = Bound(1);
  EXPECT_FALSE(PlanNtfsGeometry(g));
  g = Bound(1000, 0);
  EXPECT_FALSE(PlanNtfsGeometry(g));
}

}  // namespace
