// FAT tables of the three widths and the chains through them: packed 12-bit entries,
// 28-bit FAT32 values, the first entries of a cleanly unmounted volume, and chains that
// are fragmented, end in any end mark, or are broken, cyclic or of the wrong length.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/fat/fat_table.h"

namespace {

// Turns an entry count into bytes; two 12-bit entries take three, rounded up, so 8 entries give 12
// bytes.
FatTable Table(std::uint8_t bits, std::uint32_t entries) {
  FatTable t(bits);
  EXPECT_TRUE(t.Allocate(bits == 12 ? (entries * 3 + 1) / 2 : entries * bits / 8));
  return t;
}

// Entry 2 starts at byte 3: 0xABC leaves 0xBC there and its top digit A in the low half of byte 4.
// Entry 3 puts its low digit 3 in the high half, giving 0x3A, and 0x12 in byte 5.
TEST(FatTable, TwelveBitEntriesShareTheirMiddleByte) {
  FatTable t = Table(12, 8);
  t.Set(2, 0xABC);
  t.Set(3, 0x123);
  const auto b = t.Bytes();
  EXPECT_EQ(b[3], 0xBC);
  EXPECT_EQ(b[4], 0x3A);
  EXPECT_EQ(b[5], 0x12);
  EXPECT_EQ(t.Get(2), 0xABCu);
  EXPECT_EQ(t.Get(3), 0x123u);
  // Rewriting one entry must keep the neighbour's half of the shared byte.
  t.Set(2, 0xFFF);
  EXPECT_EQ(t.Get(3), 0x123u);
  EXPECT_EQ(t.EntryCount(), 8u);
  EXPECT_EQ(t.Get(8), 0u);  // past the table
}

TEST(FatTable, Fat32ValuesLoseTheirTopBits) {
  FatTable t = Table(32, 8);
  t.Set(2, 0xF0000003);
  EXPECT_EQ(t.Get(2), 3u);
  t.Set(3, 0xFFFFFFFF);
  EXPECT_TRUE(t.IsEndOfChain(t.Get(3)));
  // The bad-cluster mark must not count as used, or a damaged cluster would pass for data.
  t.Set(4, 0x0FFFFFF7);
  EXPECT_FALSE(t.IsUsed(t.Get(4)));
  // This is the limit of the FAT32 width, just below the bad-cluster mark, not the end of this
  // 8-entry table.
  EXPECT_EQ(t.HighestCluster(), 0x0FFFFFF6u);
  // Only entries 2 and 3 count; the range asked for reaches past the table, which must do no harm.
  EXPECT_EQ(t.CountUsed(2, 100), 2u);
}

// Raw values for entries 0 and 1, the media byte to check against, and the expected verdict.
struct HeadCase {
  std::uint8_t bits;
  std::uint32_t first, second;
  std::uint8_t media;
  bool clean;
};

class FatTableHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(FatTableHead, ShowsTheMediaAndACleanUnmount) {
  const HeadCase& c = GetParam();
  FatTable t = Table(c.bits, 4);
  t.Set(0, c.first);
  t.Set(1, c.second);
  EXPECT_EQ(t.HasCleanHead(c.media), c.clean);
}

// Entry 0 must hold the media byte with ones above it, and entry 1 an end mark. 0x7FFF and
// 0x07FFFFFF fail because one high bit is cleared, as a volume not cleanly unmounted has it. The
// top four FAT32 bits are ignored, so 0xFFFFFFF8 passes, but 0x00FFFFF8 lacks ones below them and
// fails.
INSTANTIATE_TEST_SUITE_P(
    Heads, FatTableHead,
    ::testing::Values(HeadCase{12, 0xFF8, 0xFFF, 0xF8, true}, HeadCase{12, 0xFF0, 0xFFF, 0xF0, true},
                      HeadCase{12, 0xFF0, 0xFFF, 0xF8, false}, HeadCase{12, 0xFF8, 0xFF7, 0xF8, false},
                      HeadCase{16, 0xFFF8, 0xFFFF, 0xF8, true}, HeadCase{16, 0xFFF8, 0x7FFF, 0xF8, false},
                      HeadCase{16, 0x0000, 0xFFFF, 0xF8, false}, HeadCase{32, 0x0FFFFFF8, 0xFFFFFFFF, 0xF8, true},
                      HeadCase{32, 0xFFFFFFF8, 0x0FFFFFFF, 0xF8, true},
                      HeadCase{32, 0x0FFFFFF8, 0x07FFFFFF, 0xF8, false},
                      HeadCase{32, 0x00FFFFF8, 0x0FFFFFFF, 0xF8, false}));

TEST(FatTable, FreshHeadCarriesTheMedia) {
  FatTable t = Table(12, 4);
  t.SetHead(0xF0);
  EXPECT_EQ(t.Bytes()[0], 0xF0);
  EXPECT_EQ(t.Bytes()[1], 0xFF);
  EXPECT_EQ(t.Bytes()[2], 0xFF);
  FatTable w = Table(32, 4);
  w.SetHead(0xF8);
  EXPECT_EQ(w.Bytes()[4], 0xFF);
  EXPECT_EQ(w.Bytes()[7], 0xFF);  // entry 1: all 32 bits
  EXPECT_TRUE(w.HasCleanHead(0xF8));
}

// The chain runs 10 to 13, jumps to 40 and ends at 41, so it gives extents of 4 and 2 clusters.
TEST(FatChain, FragmentedChainGivesOneExtentPerRun) {
  FatTable t = Table(16, 64);
  for (std::uint32_t c : {10u, 11u, 12u}) t.Set(c, c + 1);
  t.Set(13, 40);
  t.Set(40, 41);
  t.Set(41, 0xFFF8);  // any end mark ends the chain
  ExtentList e;
  ASSERT_TRUE(FatChainToExtents(t, 63, 10, std::nullopt, 512, e));
  ASSERT_EQ(e.count(), 2u);
  EXPECT_EQ(e[0].start, 10u);
  EXPECT_EQ(e[0].length, 4u);
  EXPECT_EQ(e[1].start, 40u);
  EXPECT_EQ(e[1].length, 2u);
  EXPECT_EQ(e.totalClusters, 6u);
  EXPECT_EQ(e.byteLength, 6u * 512);
  // With a known size the byte length is that size, 2972, which still needs all six clusters. The
  // list is reused, so the call must replace its old contents.
  ASSERT_TRUE(FatChainToExtents(t, 63, 10, 6 * 512 - 100, 512, e));
  EXPECT_EQ(e.byteLength, 6u * 512 - 100);
  // The last argument caps the clusters: six fit a limit of six but not one of five.
  EXPECT_TRUE(FatChainToExtents(t, 63, 10, std::nullopt, 512, e, 6));
  EXPECT_FALSE(FatChainToExtents(t, 63, 10, std::nullopt, 512, e, 5));
}

// Entries not listed in links stay free; no bytes value means that the length is unknown and only
// the chain itself can be judged.
struct BrokenCase {
  const char* what;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> links;  // entry, value
  std::optional<std::uint64_t> bytes;
};

class FatChainBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(FatChainBroken, Fails) {
  // The table has 64 entries but the highest cluster allowed is 50, so cluster 51 is readable in
  // the table and still outside the volume.
  FatTable t = Table(32, 64);
  for (const auto& [k, v] : GetParam().links) t.Set(k, v);
  ExtentList e;
  EXPECT_FALSE(FatChainToExtents(t, 50, 5, GetParam().bytes, 512, e)) << GetParam().what;
  // A failure found partway must not leave the extents gathered so far.
  EXPECT_EQ(e.count(), 0u);
}

// With clusters of 512 bytes, 512 bytes need one cluster and 513 need two, so a chain must match
// its file's size exactly. The last case could go round its loop to supply ten clusters, yet it
// never reaches an end mark.
INSTANTIATE_TEST_SUITE_P(
    Chains, FatChainBroken,
    ::testing::Values(BrokenCase{"cycle", {{5, 6}, {6, 7}, {7, 5}}, std::nullopt},
                      BrokenCase{"self loop", {{5, 5}}, std::nullopt},
                      BrokenCase{"free link", {{5, 6}, {6, 0}}, std::nullopt},
                      BrokenCase{"link to 1", {{5, 1}}, std::nullopt},
                      BrokenCase{"past maxCluster", {{5, 51}, {51, 0x0FFFFFFF}}, std::nullopt},
                      BrokenCase{"bad cluster", {{5, 0x0FFFFFF7}}, std::nullopt},
                      BrokenCase{"one cluster too many", {{5, 6}, {6, 0x0FFFFFFF}}, 512},
                      BrokenCase{"one cluster short", {{5, 0x0FFFFFFF}}, 513},
                      BrokenCase{"cycle in a file", {{5, 6}, {6, 5}}, 10 * 512}));

TEST(FatChain, FirstClusterOutsideTheVolumeFails) {
  FatTable t = Table(16, 64);
  ExtentList e;
  EXPECT_FALSE(FatChainToExtents(t, 63, 0, std::nullopt, 512, e));
  EXPECT_FALSE(FatChainToExtents(t, 63, 64, std::nullopt, 512, e));
  EXPECT_FALSE(FatChainToExtents(t, 63, 0xFFFFFFFF, 100, 512, e));
  // The highest cluster is itself allowed: the same one-cluster chain at 63 passes with a maximum
  // of 63 and fails with 62.
  t.Set(63, 0xFFFF);
  EXPECT_TRUE(FatChainToExtents(t, 63, 63, 100, 512, e));
  EXPECT_FALSE(FatChainToExtents(t, 62, 63, 100, 512, e));
}

}  // namespace
