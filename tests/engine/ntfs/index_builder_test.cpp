// Fresh index trees from entries in key order: every record checks as an index record,
// a walk in key order from the root's child gives back exactly the entries given, every
// level is full enough not to leave an empty record; and destination extents pack the
// data runs of a file while keeping its holes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"
#include "engine/ntfs/ntfs_index.h"
#include "engine/ntfs/rebuild/ntfs_index_builder.h"
#include "engine/ntfs/ntfs_index_node.h"

namespace {

// The length is rounded up to 8 bytes: n = 0 has a key of 68 bytes and an entry of 16 + 68 = 84,
// stored as 88. The key bytes and flags stay zero, so the number in the reference is what the walk
// later identifies an entry by.
std::vector<std::uint8_t> Entry(std::uint32_t n) {
  // Keys of varying length, like file names of 1 to 40 characters.
  const std::size_t key = 66 + 2 * (1 + n % 40);
  std::vector<std::uint8_t> e((16 + key + 7) / 8 * 8, 0);
  put64(e, 0, n);
  put16(e, 8, static_cast<std::uint16_t>(e.size()));
  put16(e, 10, static_cast<std::uint16_t>(key));
  return e;
}

// Walks the built tree recursively, taking the subtree under an entry before the entry itself, so
// that order fills up in key order. One Walk serves one tree, because seen, order and maxDepth
// accumulate.
struct Walk {
  std::vector<std::uint8_t>& blocks;
  std::uint32_t recordBytes, clusterBytes, count;
  std::vector<bool> seen;
  std::vector<std::uint64_t> order;
  int depth = 0, maxDepth = 0;

  bool Node(std::span<std::uint8_t> node) {
    NtfsIndexEntries entries(node);
    std::span<std::uint8_t> e;
    while (entries.Next(e)) {
      // The child's keys sort before the entry's own, so it is visited first. The last entry can
      // have a child too, which is why this comes before the test for the end.
      if ((EntryFlags(e) & 1) != 0 && !Child(EntryChildVcn(e))) return false;
      if ((EntryFlags(e) & 2) != 0) break;
      order.push_back(EntryReference(e));
    }
    // The loop also stops on a malformed node; the result tells that from a proper end.
    return entries.result() == 0;
  }
  bool Child(std::uint64_t vcn) {
    const std::uint64_t unit = IndexVcnUnitBytes(clusterBytes, recordBytes);
    const std::uint64_t k = vcn * unit / recordBytes;
    // A child VCN must fall on a record boundary: with 65536-byte clusters and 4096-byte records
    // the unit is 512, so VCN 24 is record 3 and VCN 25 is refused. Refusing a record already seen
    // catches shared children and keeps a cycle from recursing without end.
    if (vcn * unit % recordBytes != 0 || k >= count || seen[k]) return false;
    seen[k] = true;
    const std::span<std::uint8_t> block(blocks.data() + k * recordBytes, recordBytes);
    // Each record stores its own VCN at byte 16, which must agree with the pointer that led here.
    if (le64(block, 16) != vcn) return false;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    const bool ok = Node(block.subspan(24));
    --depth;
    return ok;
  }
};

TEST(IndexBuilder, EntriesComeBackInOrderFromValidRecords) {
  struct Case {
    std::uint32_t entries, recordBytes, clusterBytes;
    int minDepth;
  };
  // Zero entries must still give one record, since the walk starts from a child of the root. The
  // first 30 entries take 3480 bytes and can share one 4096-byte record; the larger cases must
  // grow further levels.
  const Case cases[] = {{0, 4096, 4096, 1},     {1, 4096, 4096, 1},      {30, 4096, 512, 1},
                        {2000, 4096, 4096, 2},  {2000, 4096, 65536, 2},  {20000, 4096, 8192, 3},
                        {300, 1024, 4096, 2},   {5000, 4096, 512, 2}};
  for (const Case& c : cases) {
    std::vector<std::vector<std::uint8_t>> entries;
    for (std::uint32_t n = 0; n < c.entries; ++n) entries.push_back(Entry(n));
    std::vector<std::uint8_t> blocks;
    std::uint32_t count = 0;
    std::uint64_t top = 0;
    ASSERT_TRUE(BuildIndexBlocks(entries, c.recordBytes, c.clusterBytes, blocks, count, top)) << c.entries;
    ASSERT_EQ(blocks.size(), std::size_t{count} * c.recordBytes);
    // All bits are set so that every record counts as in use when the blocks are validated.
    const std::vector<std::uint8_t> bitmap((count + 7) / 8, 0xFF);
    ASSERT_TRUE(ValidateIndexBlocks(blocks, c.recordBytes, bitmap, count)) << c.entries;
    Walk walk{blocks, c.recordBytes, c.clusterBytes, count, std::vector<bool>(count, false), {}};
    ASSERT_TRUE(walk.Child(top)) << c.entries;
    std::vector<std::uint64_t> expected(c.entries);
    for (std::uint32_t n = 0; n < c.entries; ++n) expected[n] = n;
    EXPECT_EQ(walk.order, expected) << c.entries;
    // Child refuses a second visit, so equal counts mean that each record was reached exactly
    // once.
    EXPECT_EQ(std::count(walk.seen.begin(), walk.seen.end(), true), count) << "every record reachable";
    EXPECT_GE(walk.maxDepth, c.minDepth) << c.entries;
    // Packed: no more records than the entries need at half a record each.
    std::uint64_t bytes = 0;
    // The extra 8 bytes allow for the child VCN an entry may carry. For 2000 entries this gives
    // 252000 + 16000 = 268000 bytes, and with 4096-byte records a limit of 1 + 536000 / 4032 =
    // 133.
    for (const auto& e : entries) bytes += e.size() + 8;
    EXPECT_LE(count, 1 + 2 * bytes / (c.recordBytes - 64)) << c.entries;
  }
}

// Both refusals leave blocks empty. The entry is made anew between them, so the second call can
// fail only for its flag.
TEST(IndexBuilder, MalformedEntriesAreRefused) {
  std::vector<std::vector<std::uint8_t>> entries = {Entry(1), Entry(2)};
  put16(entries[1], 8, 24);  // length field disagrees with the bytes
  std::vector<std::uint8_t> blocks;
  std::uint32_t count = 0;
  std::uint64_t top = 0;
  EXPECT_FALSE(BuildIndexBlocks(entries, 4096, 4096, blocks, count, top));
  entries[1] = Entry(2);
  put16(entries[1], 12, 1);  // still carries a child flag
  EXPECT_FALSE(BuildIndexBlocks(entries, 4096, 4096, blocks, count, top));
  EXPECT_TRUE(blocks.empty());
}

// An Extent is written here as length, then start. Holes take no destination clusters: in the
// second case the 3 clusters after the hole start at 2, right behind the first 2.
TEST(DestinationExtents, DataRunsPackedAndHolesKept) {
  struct Case {
    const char* what;
    std::vector<Extent> source;
    std::uint64_t start;
    std::vector<Extent> expected;
  };
  const Case cases[] = {
      {"pieces become one run", {{5, 100}, {3, 20}, {1, 7}}, 10, {{9, 10}}},
      {"a hole between pieces stays",
       {{2, 100}, {4, kSparseStart}, {3, 50}},
       0,
       {{2, 0}, {4, kSparseStart}, {3, 2}}},
      {"neighbouring holes merge", {{2, kSparseStart}, {3, kSparseStart}, {1, 9}}, 4, {{5, kSparseStart}, {1, 4}}},
      {"nothing", {}, 3, {}},
  };
  for (const Case& c : cases) {
    ExtentList source;
    ASSERT_TRUE(source.Allocate(static_cast<std::uint32_t>(c.source.size())));
    for (const Extent& e : c.source) ASSERT_TRUE(source.Add(e.start, e.length));
    // An arbitrary size, unrelated to the clusters, which must be carried over unchanged.
    source.byteLength = 12345;
    ExtentList out;
    ASSERT_TRUE(PlanDestinationExtents(source, c.start, out)) << c.what;
    ASSERT_EQ(out.count(), c.expected.size()) << c.what;
    for (std::uint32_t i = 0; i < out.count(); ++i) {
      EXPECT_EQ(out[i].start, c.expected[i].start) << c.what << " " << i;
      EXPECT_EQ(out[i].length, c.expected[i].length) << c.what << " " << i;
    }
    // The total counts holes as well: 2 + 4 + 3 = 9 in the second case.
    EXPECT_EQ(out.totalClusters, source.totalClusters) << c.what;
    EXPECT_EQ(out.byteLength, source.byteLength) << c.what;
  }
}

}  // namespace
