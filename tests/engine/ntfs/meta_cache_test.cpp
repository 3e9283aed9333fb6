// The metadata cache: what it is asked to hold is read ascending, in requests that take
// small gaps along and stop at 4 MiB, within its budget; a refused request is left out; a
// read is answered only when every sector of it is held; caches sharing a budget hold no
// more than it together and give back what they drop.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ntfs/ntfs_meta_cache.h"

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint64_t kMiBSectors = 0x100000 / kSector;

std::uint8_t ByteAt(std::uint64_t sector, std::uint64_t k) { return static_cast<std::uint8_t>(sector * 31 + k * 7 + 1); }

// A source whose sector s holds ByteAt(s, k) at byte k; logs every request.
struct Source {
  std::vector<SectorRange> requests;
  std::uint64_t refusedSector = ~std::uint64_t{0};
  bool Read(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
    requests.push_back({sector, count});
    if (refusedSector >= sector && refusedSector < sector + count) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
      for (std::uint32_t k = 0; k < kSector; ++k) buffer[std::size_t{i} * kSector + k] = ByteAt(sector + i, k);
    }
    return true;
  }
};

struct Case {
  const char* name;
  std::vector<SectorRange> ranges;    // as a walk would name them, in any order
  std::uint64_t budget;                // bytes
  std::uint64_t refused;               // a sector the source refuses, ~0 for none
  std::vector<SectorRange> requests;   // what reaches the source, in order
  std::uint64_t held;                  // bytes held afterwards
};

constexpr std::uint64_t kNone = ~std::uint64_t{0};
constexpr std::uint64_t kBig = 0x10000000;

const Case kCases[] = {
    {"one range", {{100, 8}}, kBig, kNone, {{100, 8}}, 8 * kSector},
    {"sorted before reading", {{500, 8}, {100, 8}}, kBig, kNone, {{100, 8}, {500, 8}}, 16 * kSector},
    // 32 KiB is 64 sectors: a gap of 64 is read along, one of 65 is not.
    {"small gap read along", {{100, 8}, {172, 8}}, kBig, kNone, {{100, 80}}, 80 * kSector},
    {"larger gap apart", {{100, 8}, {173, 8}}, kBig, kNone, {{100, 8}, {173, 8}}, 16 * kSector},
    {"overlapping ranges read once", {{100, 16}, {104, 4}, {110, 10}}, kBig, kNone, {{100, 20}}, 20 * kSector},
    {"long range cut at 4 MiB", {{0, 10 * kMiBSectors}}, kBig, kNone,
     {{0, 4 * kMiBSectors}, {4 * kMiBSectors, 4 * kMiBSectors}, {8 * kMiBSectors, 2 * kMiBSectors}},
     10 * kMiBSectors * kSector},
    {"budget ends the reading", {{0, 4}, {1000, 4}, {2000, 4}}, 6 * kSector, kNone, {{0, 4}, {1000, 2}}, 6 * kSector},
    {"refused request left out", {{100, 8}, {1000, 8}}, kBig, 1003, {{100, 8}, {1000, 8}}, 8 * kSector},
};

class MetaCacheCases : public testing::TestWithParam<Case> {};

TEST_P(MetaCacheCases, ReadsAscendingWithinTheBudgetAndAnswersWhatItHolds) {
  const Case& c = GetParam();
  Source source;
  source.refusedSector = c.refused;
  clNtfsMetaCache cache;
  ASSERT_TRUE(cache.Fill(c.ranges, kSector, c.budget,
                         [&](std::uint64_t s, std::span<std::uint8_t> b, std::uint32_t n) { return source.Read(s, b, n); }));
  ASSERT_EQ(source.requests.size(), c.requests.size());
  for (std::size_t i = 0; i < c.requests.size(); ++i) {
    EXPECT_EQ(source.requests[i].sector, c.requests[i].sector) << i;
    EXPECT_EQ(source.requests[i].count, c.requests[i].count) << i;
  }
  EXPECT_EQ(cache.HeldBytes(), c.held);
  // Every sector a successful request brought is answered with its own bytes, each alone
  // and all of a request together; the sector before and after is not held.
  for (const SectorRange& r : c.requests) {
    const bool refused = c.refused >= r.sector && c.refused < r.sector + r.count;
    std::vector<std::uint8_t> buffer(r.count * kSector);
    EXPECT_EQ(cache.Read(r.sector, buffer, static_cast<std::uint32_t>(r.count)), !refused);
    if (refused) continue;
    for (std::uint64_t i = 0; i < r.count; ++i) {
      for (std::uint32_t k = 0; k < kSector; k += 97) ASSERT_EQ(buffer[i * kSector + k], ByteAt(r.sector + i, k));
    }
  }
  std::vector<std::uint8_t> one(kSector);
  const SectorRange& last = c.requests.back();
  EXPECT_FALSE(cache.Read(last.sector + last.count, one, 1));
  if (c.requests.front().sector != 0) EXPECT_FALSE(cache.Read(c.requests.front().sector - 1, one, 1));
}

INSTANTIATE_TEST_SUITE_P(Fill, MetaCacheCases, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST(MetaCache, ASecondFillReadsOnlyWhatIsNotHeldAndReadsSpanPieces) {
  Source source;
  clNtfsMetaCache cache;
  const auto read = [&](std::uint64_t s, std::span<std::uint8_t> b, std::uint32_t n) { return source.Read(s, b, n); };
  ASSERT_TRUE(cache.Fill({{100, 10}}, kSector, kBig, read));
  // 90-130 overlaps what is held: only 90-100 and 110-130 are read; the gap rule must not
  // read the held part again.
  ASSERT_TRUE(cache.Fill({{90, 40}}, kSector, kBig, read));
  ASSERT_EQ(source.requests.size(), 3u);
  EXPECT_EQ(source.requests[1].sector, 90u);
  EXPECT_EQ(source.requests[1].count, 10u);
  EXPECT_EQ(source.requests[2].sector, 110u);
  EXPECT_EQ(source.requests[2].count, 20u);
  std::vector<std::uint8_t> buffer(40 * kSector);
  ASSERT_TRUE(cache.Read(90, buffer, 40));
  for (std::uint64_t i = 0; i < 40; ++i) ASSERT_EQ(buffer[i * kSector + 5], ByteAt(90 + i, 5)) << i;
  EXPECT_FALSE(cache.Read(89, buffer, 2));
  EXPECT_FALSE(cache.Read(129, buffer, 2));
  cache.Clear();
  EXPECT_EQ(cache.HeldBytes(), 0u);
  EXPECT_FALSE(cache.Read(100, buffer, 1));
}

// Three caches on one budget of 20 sectors: the first takes 12, the second the 8 left
// (reading only those), the third nothing until the first is dropped; a cache destroyed
// gives its share back too.
TEST(MetaCache, CachesSharingABudgetHoldNoMoreThanItTogether) {
  clMetaBudget budget(20 * kSector);
  Source source;
  const auto read = [&](std::uint64_t s, std::span<std::uint8_t> b, std::uint32_t n) { return source.Read(s, b, n); };
  clNtfsMetaCache first, third;
  first.Share(&budget);
  third.Share(&budget);
  ASSERT_TRUE(first.Fill({{100, 12}}, kSector, kBig, read));
  EXPECT_EQ(first.HeldBytes(), 12 * kSector);
  EXPECT_EQ(budget.HeldBytes(), 12 * kSector);
  {
    clNtfsMetaCache second;
    second.Share(&budget);
    EXPECT_EQ(second.Within(kBig), 8 * kSector);
    ASSERT_TRUE(second.Fill({{1000, 12}}, kSector, kBig, read));
    ASSERT_EQ(source.requests.size(), 2u);
    EXPECT_EQ(source.requests[1].sector, 1000u);
    EXPECT_EQ(source.requests[1].count, 8u);
    EXPECT_EQ(second.HeldBytes(), 8 * kSector);
    EXPECT_EQ(budget.HeldBytes(), 20 * kSector);

    ASSERT_TRUE(third.Fill({{2000, 4}}, kSector, kBig, read));
    EXPECT_EQ(source.requests.size(), 2u) << "nothing was left to read into";
    EXPECT_EQ(third.HeldBytes(), 0u);
    // Its own budget still bounds a cache below what is free.
    first.Clear();
    EXPECT_EQ(budget.HeldBytes(), 8 * kSector);
    ASSERT_TRUE(third.Fill({{2000, 10}}, kSector, 6 * kSector, read));
    EXPECT_EQ(third.HeldBytes(), 6 * kSector);
    EXPECT_EQ(budget.HeldBytes(), 14 * kSector);
    std::vector<std::uint8_t> buffer(6 * kSector);
    ASSERT_TRUE(third.Read(2000, buffer, 6));
    EXPECT_EQ(buffer[5 * kSector + 3], ByteAt(2005, 3));
  }
  EXPECT_EQ(budget.HeldBytes(), 6 * kSector) << "the destroyed cache gave its 8 sectors back";
  EXPECT_EQ(budget.PeakBytes(), 20 * kSector);
  EXPECT_FALSE(budget.SetTotal(kBig)) << "resized while a cache holds part of it";
  third.Share(nullptr);
  EXPECT_EQ(budget.HeldBytes(), 0u);
  EXPECT_TRUE(budget.SetTotal(kBig));
  EXPECT_EQ(budget.Free(), kBig);
}

}  // namespace

namespace {

// Sectors as an MFT holds them: mostly zeros and repeated headers, a few bytes of each its
// own. `noisy` sectors instead hold bytes no packer can shrink.
struct RecordSource {
  std::vector<SectorRange> requests;
  std::uint64_t noisyFrom = ~std::uint64_t{0};
  static std::uint8_t Noise(std::uint64_t sector, std::uint64_t k) {
    std::uint64_t x = (sector * kSector + k + 1) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint8_t>(x >> 56);
  }
  static std::uint8_t Record(std::uint64_t sector, std::uint64_t k) {
    if (k < 4) return static_cast<std::uint8_t>("FILE"[k]);
    if (k >= 16 && k < 24) return static_cast<std::uint8_t>(sector >> (8 * (k - 16)));
    return 0;
  }
  std::uint8_t At(std::uint64_t sector, std::uint64_t k) const {
    return sector >= noisyFrom ? Noise(sector, k) : Record(sector, k);
  }
  bool Read(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
    requests.push_back({sector, count});
    for (std::uint32_t i = 0; i < count; ++i) {
      for (std::uint32_t k = 0; k < kSector; ++k) buffer[std::size_t{i} * kSector + k] = At(sector + i, k);
    }
    return true;
  }
};

// Every sector of [first, first + count) read back through the cache in reads of `step`
// sectors, each compared byte for byte.
::testing::AssertionResult ReadsBack(const clNtfsMetaCache& cache, const RecordSource& source, std::uint64_t first,
                                     std::uint64_t count, std::uint32_t step) {
  std::vector<std::uint8_t> buffer(std::size_t{step} * kSector);
  for (std::uint64_t at = first; at + step <= first + count; at += step) {
    if (!cache.Read(at, buffer, step)) return ::testing::AssertionFailure() << "sector " << at << " not held";
    for (std::uint32_t i = 0; i < step; ++i) {
      for (std::uint32_t k = 0; k < kSector; ++k) {
        if (buffer[std::size_t{i} * kSector + k] != source.At(at + i, k)) {
          return ::testing::AssertionFailure() << "sector " << at + i << " byte " << k;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// 16 MiB of records held packed within a 1 MiB budget, read in the same ascending 4 MiB
// requests as unpacked, and answered byte for byte in reads that cross the packed pieces'
// edges; unpacked, the same budget holds 1 MiB of them.
TEST(MetaCachePacked, HoldsAnMftManyTimesItsBudgetAndAnswersEverySector) {
  const std::uint64_t sectors = 16 * kMiBSectors;
  RecordSource source;
  const auto read = [&](std::uint64_t s, std::span<std::uint8_t> b, std::uint32_t n) { return source.Read(s, b, n); };
  clNtfsMetaCache cache;
  ASSERT_TRUE(cache.PackFromNow());
  ASSERT_TRUE(cache.Fill({{1000, sectors}}, kSector, 0x100000, read));
  ASSERT_EQ(source.requests.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(source.requests[i].sector, 1000 + i * 4 * kMiBSectors) << i;
    EXPECT_EQ(source.requests[i].count, 4 * kMiBSectors) << i;
  }
  EXPECT_GT(cache.HeldBytes(), 0u);
  EXPECT_LT(cache.HeldBytes(), 0x100000u);
  // 3 sectors a read: every third read straddles two pieces of 128 sectors.
  EXPECT_TRUE(ReadsBack(cache, source, 1000, sectors - sectors % 3, 3));
  EXPECT_TRUE(ReadsBack(cache, source, 1000 + 127, 2, 2)) << "a read across the first pieces' edge";
  std::vector<std::uint8_t> one(kSector);
  EXPECT_FALSE(cache.Read(999, one, 1));
  EXPECT_FALSE(cache.Read(1000 + sectors, one, 1));

  RecordSource plainSource;
  clNtfsMetaCache plain;
  ASSERT_TRUE(plain.Fill({{1000, sectors}}, kSector, 0x100000,
                         [&](std::uint64_t s, std::span<std::uint8_t> b, std::uint32_t n) { return plainSource.Read(s, b, n); }));
  EXPECT_EQ(plain.HeldBytes(), 0x100000u);
  EXPECT_FALSE(plain.Read(1000 + 0x100000 / kSector, one, 1));
}

// Bytes that do not pack are kept as read; the budget then stops the filling at the first
// piece that no longer fits, and what is held is still answered right.
TEST(MetaCachePacked, KeepsWhatDoesNotPackAsReadWithinTheBudget) {
  RecordSource source;
  source.noisyFrom = 0;
  const auto read = [&](std::uint64_t s, std::span<std::uint8_t> b, std::uint32_t n) { return source.Read(s, b, n); };
  clNtfsMetaCache cache;
  ASSERT_TRUE(cache.PackFromNow());
  const std::uint64_t pieceSectors = kPackedPieceBytes / kSector;
  // Room for two and a half pieces: two are kept.
  ASSERT_TRUE(cache.Fill({{0, 8 * pieceSectors}}, kSector, 5 * kPackedPieceBytes / 2, read));
  EXPECT_EQ(cache.HeldBytes(), 2 * kPackedPieceBytes);
  EXPECT_TRUE(ReadsBack(cache, source, 0, 2 * pieceSectors, 16));
  std::vector<std::uint8_t> one(kSector);
  EXPECT_FALSE(cache.Read(2 * pieceSectors, one, 1));
}

// Packing is chosen before anything is held; a cache cleared and filled again answers the
// new bytes, not the piece it last unpacked.
TEST(MetaCachePacked, ChosenOnlyWhileEmptyAndClearedWithItsUnpackedPiece) {
  RecordSource source;
  const auto read = [&](std::uint64_t s, std::span<std::uint8_t> b, std::uint32_t n) { return source.Read(s, b, n); };
  clNtfsMetaCache cache;
  ASSERT_TRUE(cache.Fill({{0, 8}}, kSector, kBig, read));
  EXPECT_FALSE(cache.PackFromNow()) << "bytes are held already";
  cache.Clear();
  ASSERT_TRUE(cache.PackFromNow());
  ASSERT_TRUE(cache.Fill({{0, 256}}, kSector, kBig, read));
  EXPECT_TRUE(ReadsBack(cache, source, 0, 256, 2));
  cache.Clear();
  source.noisyFrom = 0;
  ASSERT_TRUE(cache.Fill({{0, 256}}, kSector, kBig, read));
  EXPECT_TRUE(ReadsBack(cache, source, 0, 256, 2));
}

}  // namespace
