// The partition numbers the system's tools give: MBR slots, logicals from 5, and the
// plan's own index beside them.
#include "engine/plan/partition_number.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/plan/segments.h"
#include "tests/engine/plan/layout_writers.h"

namespace {
using kvtest::Slot;

// Checks the numbers SystemPartitionNumber gives to the partitions that BuildSegments finds in
// hand-made tables. TableLayout turns slots into a layout, and Numbers divides it and asks for the
// number of each partitionIndex it meets, so the two functions must agree on how partitions are
// indexed. The GPT test calls SystemPartitionNumber directly.
DiskLayout TableLayout(const std::vector<Slot>& entries, std::uint8_t style = kStyleMbr) {
  DiskLayout layout;
  layout.bytesPerSector = 512;
  layout.totalSectors = 200000;
  layout.partitionStyle = style;
  layout.entryCount = static_cast<std::uint32_t>(entries.size());
  layout.table.assign(entries.size() * 16, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) kvtest::PutSlots(layout.table.data() + 16 * i, {entries[i]});
  return layout;
}

// The numbers by partitionIndex, for as many partitions as the segments hold.
std::vector<std::uint32_t> Numbers(const DiskLayout& layout) {
  std::vector<Segment> segments;
  EXPECT_TRUE(BuildSegments(layout, segments));
  std::vector<std::uint32_t> out;
  for (const Segment& s : segments) {
    if (s.entryKind != EntryKind::Partition) continue;
    // Segments come in disk order, not index order, so the vector grows to whatever index turns
    // up. With slots 2 and 4 used and slot 4 first on the disk, index 1 arrives before index 0.
    if (out.size() <= s.partitionIndex) out.resize(s.partitionIndex + 1, 0);
    out[s.partitionIndex] = SystemPartitionNumber(layout, s.partitionIndex);
  }
  return out;
}

TEST(SystemPartitionNumber, FollowsTheToolsNumbering) {
  struct Case {
    const char* what;
    DiskLayout layout;
    std::vector<std::uint32_t> numbers;  // by partitionIndex
  };
  // Every four slots are one record of the chain. An extended entry holds its slot but gets no
  // partitionIndex: with it in slot 1 and a primary in slot 3, the primary is index 0 and number
  // 3, and the first logical is index 1 and number 5.
  const Case cases[] = {
      {"three primaries, then two logicals in an extended partition in slot 4",
       TableLayout({{0x80, 0x83, 2048, 8192},
                    {0, 0x07, 20240, 8192},
                    {0, 0x0C, 48432, 8192},
                    {0, 0x05, 57344, 73728},
                    {0, 0x83, 59392, 8192},
                    {0, 0x05, 67584, 6144},
                    {},
                    {},
                    {0, 0x0B, 69632, 4096},
                    {},
                    {},
                    {}}),
       {1, 2, 3, 5, 6}},
      {"an extended partition in slot 1 and a primary in slot 3",
       TableLayout({{0, 0x0F, 2048, 40000}, {}, {0, 0x07, 50000, 1000}, {}, {0, 0x06, 4096, 8192}, {}, {}, {}}),
       {3, 5}},
      {"empty slots keep the numbers of the slots after them",
       TableLayout({{}, {0, 0x07, 50000, 1000}, {}, {0, 0x83, 2048, 1000}}), {2, 4}},
      {"a volume without a table", TableLayout({{0, 0x06, 0, 81920}}, kStyleNone), {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Numbers(c.layout), c.numbers);
  }
}

TEST(SystemPartitionNumber, GptPartitionsCountFromOneAndUnknownIndexesAreZero) {
  DiskLayout gpt;
  gpt.partitionStyle = kStyleGpt;
  // This layout has no table at all, so a GPT number depends on the index alone: index 6 gives 7.
  EXPECT_EQ(SystemPartitionNumber(gpt, 0), 1u);
  EXPECT_EQ(SystemPartitionNumber(gpt, 6), 7u);
  EXPECT_EQ(SystemPartitionNumber(gpt, kNoPartitionIndex), 0u);
  const DiskLayout mbr = TableLayout({{0, 0x83, 2048, 1000}});
  // The table holds a single partition, index 0, so index 1 already names none.
  EXPECT_EQ(SystemPartitionNumber(mbr, 1), 0u);
  EXPECT_EQ(SystemPartitionNumber(mbr, kNoPartitionIndex), 0u);
}

}  // namespace
