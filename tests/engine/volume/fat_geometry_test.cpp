// FAT layouts read from boot sectors (every field checked before use) and planned for
// destination partitions (the cluster count always inside the FAT type's class).
#include "engine/fat/fat_geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/copy/clone_result.h"
#include "tests/engine/volume/boot_sector_builder.h"

namespace {

using kvtest::FatBoot;
using kvtest::FatBootFields;

// Sets just the two values a loader takes from the disk and not from the boot sector. The
// remaining fields keep their defaults, which lets the tests see whether a loader wrote to them.
VolumeGeometry Bound(std::uint64_t totalSectors, std::uint32_t bytesPerSector = 512) {
  VolumeGeometry g;
  g.bytesPerSector = bytesPerSector;
  g.totalSectors = totalSectors;
  return g;
}

// The areas follow one another: 4 reserved sectors, FATs at 4 and 4 + 128 = 132, the root at 260,
// and data after the root's 32 sectors at 292. The FAT's 65536 bytes hold 32768 two-byte entries,
// so the highest cluster number is 32767.
TEST(LoadFat1216Geometry, LaysOutReservedFatsRootAndData) {
  VolumeGeometry g = Bound(131072);
  FatBootFacts facts;
  ASSERT_EQ(LoadFat1216Geometry(FatBoot({}, "FAT16   "), g, &facts), CLONE_OK);
  EXPECT_EQ(g.bytesPerSector, 512u);
  EXPECT_EQ(g.totalSectors, 131072u);  // the partition's length stays
  EXPECT_EQ(g.clusterBytes, 2048u);
  EXPECT_EQ(g.reservedSectors, 4u);
  EXPECT_EQ(g.fatBytes, 128u * 512);
  EXPECT_EQ(g.fat1Sector, 4u);
  EXPECT_EQ(g.fat2Sector, 132u);
  EXPECT_EQ(g.rootDirSector, 260u);
  EXPECT_EQ(g.rootDirBytes, 512u * 32);
  EXPECT_EQ(g.dataSector, 292u);
  EXPECT_EQ(g.firstCluster, 2u);
  EXPECT_EQ(facts.maxCluster, 128u * 512 / 2 - 1);
}

// With one FAT of 12 sectors the root starts at 4 + 12 = 16 and data at 16 + 32 = 48. An entry
// takes a byte and a half, so 6144 bytes hold 4096 of them and the highest number is 4095.
TEST(LoadFat1216Geometry, OneFatPutsTheRootAfterIt) {
  FatBootFields f;
  f.fatCount = 1;
  f.fatSectors = 12;
  VolumeGeometry g = Bound(8000);
  FatBootFacts facts;
  ASSERT_EQ(LoadFat1216Geometry(FatBoot(f, "FAT12   "), g, &facts), CLONE_OK);
  EXPECT_EQ(g.fat2Sector, 0u);
  EXPECT_EQ(g.rootDirSector, 16u);
  EXPECT_EQ(g.dataSector, 48u);
  EXPECT_EQ(facts.maxCluster, 12u * 512 * 2 / 3 - 1);
}

// 640 bytes reach into a second 512-byte sector. Without rounding up, the data area would start
// one sector early and cluster numbers would map to the wrong place.
TEST(LoadFat1216Geometry, RootDirectoryEndingInsideASectorTakesTheWholeSector) {
  FatBootFields f;
  f.rootEntries = 20;  // 640 bytes
  VolumeGeometry g = Bound(131072);
  ASSERT_EQ(LoadFat1216Geometry(FatBoot(f, "FAT16   "), g), CLONE_OK);
  EXPECT_EQ(g.rootDirBytes, 1024u);
  EXPECT_EQ(g.dataSector, g.rootDirSector + 2);
}

// FAT32 keeps its root directory in ordinary clusters, so the fixed root is empty and data starts
// directly after the FATs, at 32 + 2 x 1009 = 2050.
TEST(LoadFat32Geometry, DataFollowsTheLastFatAndTheRootClusterIsKept) {
  FatBootFields f;
  f.reservedSectors = 32;
  f.sectorsPerCluster = 1;
  f.fatSectors = 1009;
  f.rootCluster = 2;
  VolumeGeometry g = Bound(131072);
  FatBootFacts facts;
  ASSERT_EQ(LoadFat32Geometry(FatBoot(f, "FAT32   ", true), g, &facts), CLONE_OK);
  EXPECT_EQ(g.fatBytes, 1009u * 512);
  EXPECT_EQ(g.fat2Sector, 32u + 1009);
  EXPECT_EQ(g.rootDirSector, 0u);
  EXPECT_EQ(g.rootDirBytes, 0u);
  EXPECT_EQ(g.dataSector, 32u + 2 * 1009);
  EXPECT_EQ(facts.maxCluster, 1009u * 512 / 4 - 1);
  EXPECT_EQ(facts.rootCluster, 2u);

  f.rootCluster = 1;  // below 2: missing
  // The load still succeeds. Reusing facts, which holds 2 from the first load, shows that the
  // loader overwrites it with 0 and does not leave the old root cluster behind.
  ASSERT_EQ(LoadFat32Geometry(FatBoot(f, "FAT32   ", true), g, &facts), CLONE_OK);
  EXPECT_EQ(facts.rootCluster, 0u);
}

// A case spoils one field of an otherwise valid boot sector, so a refusal can be traced to that
// field. The partition length is given just where the fault depends on it.
struct BadField {
  const char* what;
  std::function<void(FatBootFields&)> change;
  std::uint64_t partition = 131072;
};

class FatBootFieldChecks : public ::testing::TestWithParam<BadField> {};

// Each of these would divide by zero, overrun the partition or address the volume in
// the wrong units; the geometry must stay as bound.
TEST_P(FatBootFieldChecks, BadValueIsAFormatErrorAndLeavesTheGeometry) {
  FatBootFields f;
  GetParam().change(f);
  // The same fault goes through both loaders, as they must refuse the shared fields alike.
  for (const bool fat32 : {false, true}) {
    if (fat32 && f.rootEntries == 0) continue;  // FAT32 has no fixed root: that value is fine there
    const VolumeGeometry before = Bound(GetParam().partition);
    VolumeGeometry g = before;
    const auto boot = fat32 ? FatBoot(f, "FAT32   ", true) : FatBoot(f, "FAT16   ");
    const std::uint32_t result = fat32 ? LoadFat32Geometry(boot, g) : LoadFat1216Geometry(boot, g);
    EXPECT_EQ(result, CLONE_FORMAT_ERROR) << GetParam().what << (fat32 ? " (FAT32)" : " (FAT16)");
    // These three fields are set by a successful load, so finding them unchanged shows that a
    // refused boot sector left no half-written layout for a caller to use.
    EXPECT_EQ(g.dataSector, before.dataSector);
    EXPECT_EQ(g.clusterBytes, before.clusterBytes);
    EXPECT_EQ(g.fatBytes, before.fatBytes);
  }
}

// The two cases with their own partition length work out as follows. With 600-sector FATs, 4 + 2 x
// 600 = 1204 is past 1000. With 100-sector FATs, a FAT32 data area would start at 4 + 200 = 204,
// exactly the partition's length, so no data sector is left; FAT16 needs 32 more for its root.
INSTANTIATE_TEST_SUITE_P(
    Fields, FatBootFieldChecks,
    ::testing::Values(
        BadField{"sector size other than the disk's", [](FatBootFields& f) { f.bytesPerSector = 4096; }},
        BadField{"sector size 0", [](FatBootFields& f) { f.bytesPerSector = 0; }},
        BadField{"no sectors per cluster", [](FatBootFields& f) { f.sectorsPerCluster = 0; }},
        BadField{"sectors per cluster not a power of two", [](FatBootFields& f) { f.sectorsPerCluster = 3; }},
        BadField{"sectors per cluster above 128", [](FatBootFields& f) { f.sectorsPerCluster = 255; }},
        BadField{"no reserved sector", [](FatBootFields& f) { f.reservedSectors = 0; }},
        BadField{"no FAT", [](FatBootFields& f) { f.fatCount = 0; }},
        BadField{"three FATs", [](FatBootFields& f) { f.fatCount = 3; }},
        BadField{"FAT size 0", [](FatBootFields& f) { f.fatSectors = 0; }},
        BadField{"FATs past the partition", [](FatBootFields& f) { f.fatSectors = 600; }, 1000},
        BadField{"data area at the partition's end", [](FatBootFields& f) { f.fatSectors = 100; }, 204},
        BadField{"no root directory entries", [](FatBootFields& f) { f.rootEntries = 0; }}));

// The counterpart of the refusals above: values on the last permitted step must load, so that a
// check written with the wrong comparison shows up.
TEST(LoadFatGeometry, BoundaryValuesStillLoad) {
  FatBootFields f;
  f.sectorsPerCluster = 128;
  VolumeGeometry g = Bound(131072);
  ASSERT_EQ(LoadFat1216Geometry(FatBoot(f, "FAT16   "), g), CLONE_OK);
  EXPECT_EQ(g.clusterBytes, 65536u);
  f.fatSectors = 100;  // data area starts at 236, the partition's last sector
  // The start is 4 + 2 x 100 + 32 = 236, leaving a single data sector. That is less than one
  // 128-sector cluster, yet the loader accepts it: it asks for a data area inside the partition,
  // not for a whole cluster.
  g = Bound(237);
  EXPECT_EQ(LoadFat1216Geometry(FatBoot(f, "FAT16   "), g), CLONE_OK);
  EXPECT_EQ(g.dataSector, 236u);
}

// A loader needs a full 512-byte sector and the type name it was written for, and a partition with
// a length.
TEST(LoadFatGeometry, ShortSectorsAndWrongKindsAreRefused) {
  VolumeGeometry g = Bound(131072);
  const auto boot = FatBoot({}, "FAT16   ");
  EXPECT_EQ(LoadFat1216Geometry(std::span<const std::uint8_t>(boot).first(511), g), CLONE_FORMAT_ERROR);
  EXPECT_EQ(LoadFat32Geometry(std::span<const std::uint8_t>(boot).first(100), g), CLONE_FORMAT_ERROR);
  EXPECT_EQ(LoadFat1216Geometry(FatBoot({}, "FAT32   ", true), g), CLONE_FORMAT_ERROR);
  // The same boot sector loads in the first test; here the zero length alone makes it unusable,
  // since no layout fits in it.
  g.totalSectors = 0;
  EXPECT_EQ(LoadFat1216Geometry(boot, g), CLONE_FORMAT_ERROR);
}

TEST(LoadFat32Geometry, FatLargerThan32BitsIsAFormatError) {
  FatBootFields f;
  f.reservedSectors = 32;
  f.fatSectors = 0x00800000;  // x 512 = 2^32 bytes
  // The partition is far larger than the two FATs, about 2^24 sectors together, so the refusal
  // comes from the FAT's byte size and not from the check against the partition's end.
  VolumeGeometry g = Bound(std::uint64_t{1} << 40);
  EXPECT_EQ(LoadFat32Geometry(FatBoot(f, "FAT32   ", true), g), CLONE_FORMAT_ERROR);
  // One sector less is 2^32 - 512 bytes, the largest whole-sector size that a 32-bit field holds.
  f.fatSectors = 0x007FFFFF;
  EXPECT_EQ(LoadFat32Geometry(FatBoot(f, "FAT32   ", true), g), CLONE_OK);
}

// The plan inputs a FAT clone copies from its source volume.
VolumeGeometry PlanInput(std::uint64_t totalSectors, std::uint32_t reserved, std::uint32_t clusterBytes,
                         std::uint32_t rootEntries, std::uint32_t bytesPerSector = 512) {
  // The root size is passed on in bytes as the entries give it, without rounding, so that the
  // planner's own rounding is what gets tested.
  VolumeGeometry g = Bound(totalSectors, bytesPerSector);
  g.reservedSectors = reserved;
  g.clusterBytes = clusterBytes;
  g.rootDirBytes = rootEntries * 32;
  return g;
}

// 204800 sectors at 4 per cluster are at most 51200 clusters, which lies inside the FAT16 class,
// so the source's cluster size can stay.
TEST(PlanFat16Geometry, HundredMegabytesKeepTwoKilobyteClusters) {
  VolumeGeometry g = PlanInput(100 * 2048, 4, 2048, 512);
  ASSERT_TRUE(PlanFat16Geometry(g));
  EXPECT_EQ(g.clusterBytes, 2048u);
  EXPECT_EQ(g.fat1Sector, 4u);
  EXPECT_EQ(g.fat2Sector, 4 + g.fatBytes / 512);
  EXPECT_EQ(g.rootDirSector, 4 + 2 * g.fatBytes / 512);
  EXPECT_EQ(g.dataSector, g.rootDirSector + 32);
  EXPECT_EQ(g.firstCluster, 2u);
  // The FAT holds an entry for every cluster, and the two reserved ones.
  EXPECT_GE(g.fatBytes / 2, FatDataClusters(g) + 2);
}

// 614400 sectors make 153600 clusters of 2 KiB and 76800 of 4 KiB, both too many for FAT16; 8 KiB
// brings it down to 38400. One doubling is not enough, so the planner has to repeat the step.
TEST(PlanFat16Geometry, TooManyClustersDoubleTheClusterSize) {
  VolumeGeometry g = PlanInput(300 * 2048, 4, 2048, 512);  // 153,000 clusters of 2 KiB
  ASSERT_TRUE(PlanFat16Geometry(g));
  EXPECT_EQ(g.clusterBytes, 8192u);
}

// FAT12 has at most 4084 clusters, and at 128 sectors each they cover 522752 sectors, short of
// 600000. The failed plan must leave the geometry as it was given.
TEST(PlanFat12Geometry, PartitionNeedingOverLargeClustersFails) {
  VolumeGeometry g = PlanInput(600000, 1, 512, 512);
  const VolumeGeometry before = g;
  EXPECT_FALSE(PlanFat12Geometry(g));
  EXPECT_EQ(g.clusterBytes, before.clusterBytes);
  EXPECT_EQ(g.dataSector, before.dataSector);
}

// Neighbouring sizes on both sides of a class limit, with the exact result, so that a shift of a
// single sector in the planner is noticed.
struct ClassEdge {
  int fatType;
  std::uint64_t totalSectors;
  bool planned;
  std::uint32_t clusterBytes;  // when planned
  std::uint64_t clusters;      // when planned
};

// Traced for FAT12 with 4141 sectors: 1 reserved, two FATs of 12 and a 32-sector root leave 4084
// clusters, the class's last count. One sector more needs larger clusters. For FAT16 with 4152
// sectors, 1 + 2 x 17 + 32 leaves 4085, the class's first count; at 4151 there is one too few, and
// a cluster cannot be smaller than a sector, so the plan fails.
class FatPlanClassEdges : public ::testing::TestWithParam<ClassEdge> {};

bool Plan(int type, VolumeGeometry& g) {
  return type == 12 ? PlanFat12Geometry(g) : type == 16 ? PlanFat16Geometry(g) : PlanFat32Geometry(g);
}

TEST_P(FatPlanClassEdges, ClusterCountStaysInsideTheClass) {
  const ClassEdge& c = GetParam();
  // FAT32 is given 32 reserved sectors and no fixed root; the others get 1 reserved sector and 512
  // root entries, which take 32 sectors. The expected counts depend on these inputs.
  VolumeGeometry g = c.fatType == 32 ? PlanInput(c.totalSectors, 32, 512, 0) : PlanInput(c.totalSectors, 1, 512, 512);
  ASSERT_EQ(Plan(c.fatType, g), c.planned) << "FAT" << c.fatType << " of " << c.totalSectors << " sectors";
  if (!c.planned) return;
  EXPECT_EQ(g.clusterBytes, c.clusterBytes);
  EXPECT_EQ(FatDataClusters(g), c.clusters);
}

// The FAT16 and FAT32 estimates leave out the FATs; at the lower edge the real count falls
// below the class, and a smaller cluster is the only way back in.
INSTANTIATE_TEST_SUITE_P(
    Edges, FatPlanClassEdges,
    ::testing::Values(ClassEdge{12, 4141, true, 512, 4084}, ClassEdge{12, 4142, true, 1024, 2042},
                      ClassEdge{16, 4151, false, 0, 0}, ClassEdge{16, 4152, true, 512, 4085},
                      ClassEdge{16, 65556, true, 512, 65011}, ClassEdge{16, 65557, true, 1024, 32634},
                      ClassEdge{16, 9000000, false, 0, 0},  // would need 128 KiB clusters
                      ClassEdge{32, 66598, false, 0, 0}, ClassEdge{32, 66599, true, 512, 65525}));

// Checks properties instead of fixed results: whatever the size, a plan that succeeds must be a
// volume of the requested type.
TEST(FatPlans, EverySizeGivesAnInClassVolumeOrFails) {
  struct Class {
    int type;
    std::uint64_t low, high;
  };
  // The ranges include low and exclude high, so one class ends where the next begins. FAT32 adds 1
  // because its constant is itself a permitted count.
  for (const Class c : {Class{12, 1, kFat16MinClusters}, Class{16, kFat16MinClusters, kFat32MinClusters},
                        Class{32, kFat32MinClusters, kFat32MaxClusters + 1}}) {
    int planned = 0;
    // Steps of about five percent cover small and large partitions in few rounds, and the added 7
    // keeps the small sizes growing and off round numbers: 64, 74, 84.
    for (std::uint64_t total = 64; total < 40'000'000; total = total * 21 / 20 + 7) {
      for (const std::uint32_t bps : {512u, 4096u}) {
        // The 2048-byte cluster is less than one 4096-byte sector, so the planner must raise it
        // there before it can count clusters.
        VolumeGeometry g = PlanInput(total, c.type == 32 ? 32 : 1, 2048, 512, bps);
        // A refusal is a valid answer for a size outside the class. The counter exists because of
        // this line: without the check on it after the loops, a planner that refused everything
        // would pass.
        if (!Plan(c.type, g)) continue;
        ++planned;
        const std::uint64_t clusters = FatDataClusters(g);
        ASSERT_GE(clusters, c.low) << "FAT" << c.type << " " << total << " x " << bps;
        ASSERT_LT(clusters, c.high) << "FAT" << c.type << " " << total << " x " << bps;
        ASSERT_LE(g.clusterBytes / g.bytesPerSector, kMaxSectorsPerCluster);
        ASSERT_EQ(g.rootDirBytes % g.bytesPerSector, 0u);
        ASSERT_LT(g.dataSector, total);
        // Turns FAT bytes into entries: two for three bytes in FAT12, otherwise 2 or 4 bytes each.
        // The widening to 64 bits keeps the doubling from overflowing.
        const std::uint64_t entries = c.type == 12 ? std::uint64_t{g.fatBytes} * 2 / 3
                                                   : g.fatBytes / (c.type == 16 ? 2 : 4);
        // Entries 0 and 1 are reserved, so the FAT needs two more than there are clusters; with
        // fewer, the last clusters could not be linked.
        ASSERT_GE(entries, clusters + 2) << "FAT" << c.type << " " << total << " x " << bps;
      }
    }
    EXPECT_GT(planned, 20) << "FAT" << c.type;
  }
}

TEST(FatPlans, InputsAreMadeUsable) {
  VolumeGeometry g = PlanInput(200000, 1, 0, 16);  // no cluster size, a root smaller than a sector
  ASSERT_TRUE(PlanFat16Geometry(g));
  EXPECT_EQ(g.rootDirBytes, 512u);
  EXPECT_GE(g.clusterBytes, 512u);

  g = PlanInput(200000, 1, 3000, 20);  // 640-byte root, cluster not a power of two
  ASSERT_TRUE(PlanFat16Geometry(g));
  EXPECT_EQ(g.rootDirBytes, 1024u);
  // A power of two has a single bit set, so clearing its lowest bit leaves 0. The given 3000 would
  // fail this.
  EXPECT_EQ(g.clusterBytes & (g.clusterBytes - 1), 0u);

  g = PlanInput(200000, 1, 1 << 20, 512);  // larger than any cluster a FAT volume has
  ASSERT_TRUE(PlanFat16Geometry(g));
  // The limit is 128 sectors of 512 bytes.
  EXPECT_LE(g.clusterBytes, 65536u);

  g = PlanInput(200000, 1, 2048, 65535);  // a 16-bit entry count cannot describe 4096 sectors
  ASSERT_TRUE(PlanFat16Geometry(g));
  // 65535 entries are 2097120 bytes, which round up to 4096 sectors, or 65536 entries, one more
  // than 16 bits hold. The plan therefore stops at 4095 sectors, which hold 65520.
  EXPECT_EQ(g.rootDirBytes, 4095u * 512);

  g = PlanInput(200000, 0, 2048, 512);  // no room for the boot sector
  EXPECT_FALSE(PlanFat16Geometry(g));
  g = PlanInput(200000, 1, 2048, 512, 0);
  EXPECT_FALSE(PlanFat16Geometry(g));
  g = PlanInput(0, 32, 2048, 0);
  EXPECT_FALSE(PlanFat32Geometry(g));
}

// The partition keeps its real length in totalSectors, while FatVolumeSectors gives the capped
// length that the clusters are counted from. Code that used totalSectors for the cluster count
// would go past the volume's described end.
TEST(PlanFat32Geometry, PartitionBeyondTheTotalFieldIsPlannedForWhatTheFieldHolds) {
  VolumeGeometry g = PlanInput(8'000'000'000ull, 32, 4096, 0);
  ASSERT_TRUE(PlanFat32Geometry(g));
  EXPECT_EQ(g.totalSectors, 8'000'000'000ull);
  EXPECT_EQ(FatVolumeSectors(g), 0xFFFFFFFFull);
  EXPECT_EQ(FatDataClusters(g), (0xFFFFFFFFull - g.dataSector) / (g.clusterBytes / 512));
  EXPECT_GE(g.fatBytes / 4, FatDataClusters(g) + 2);
}

}  // namespace
