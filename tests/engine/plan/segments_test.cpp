// Dividing a disk into partitions, small gaps and unused areas.
#include "engine/plan/segments.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/plan/layout_writers.h"

namespace {
using kvtest::Put64At;
using kvtest::Slot;

// Gives partition tables to BuildSegments and compares the whole list of segments that comes back.
// MbrLayout makes the input, and Segments copies each result into a Seg, which can be compared and
// printed. With a sound table the expected segments follow one another from sector 0 to the disk's
// end without holes or overlaps, so their lengths add up to the total; only the damaged table
// departs from this. The last test reads Segment itself, because Seg does not carry
// previousLength.
constexpr auto kGap = EntryKind::SmallGap;
constexpr auto kPart = EntryKind::Partition;
constexpr auto kFree = EntryKind::Unused;
constexpr std::uint32_t kNone = kNoPartitionIndex;

struct Seg {
  EntryKind kind;
  std::uint8_t type;
  std::uint32_t index;
  std::uint64_t start, length;
  bool operator==(const Seg&) const = default;
};
// Used by gtest when a comparison fails. The type is printed in hex, and std::dec must follow it
// because the base stays set on the stream; a segment without a partition prints index -1.
std::ostream& operator<<(std::ostream& os, const Seg& s) {
  return os << "{kind " << int(s.kind) << ", type 0x" << std::hex << int(s.type) << std::dec << ", index "
            << static_cast<std::int64_t>(s.index == kNone ? -1 : s.index) << ", " << s.start << "+" << s.length << "}";
}

// The table takes 16 bytes for each entry and may be longer than one record's four, as a chain of
// logical partitions needs. The style parameter lets the same helper describe a volume without a
// table.
DiskLayout MbrLayout(std::uint64_t total, const std::vector<Slot>& entries, std::uint8_t style = kStyleMbr) {
  DiskLayout layout;
  layout.bytesPerSector = 512;
  layout.totalSectors = total;
  layout.partitionStyle = style;
  layout.entryCount = static_cast<std::uint32_t>(entries.size());
  layout.table.assign(entries.size() * 16, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) kvtest::PutSlots(layout.table.data() + 16 * i, {entries[i]});
  return layout;
}

std::vector<Seg> Segments(const DiskLayout& layout) {
  std::vector<Segment> segments;
  // A failure is recorded here without ending the test, so the caller's comparison still shows
  // what was produced.
  EXPECT_TRUE(BuildSegments(layout, segments));
  std::vector<Seg> out;
  for (const Segment& s : segments) out.push_back({s.entryKind, s.typeByte, s.partitionIndex, s.start, s.length});
  return out;
}

TEST(BuildSegments, GapsUpTo16000SectorsAreSmallAndLargerOnesUnused) {
  // A 10000-sector gap, a 20000-sector gap, and the boundary on both sides of it.
  const auto layout = MbrLayout(200000, {{0x80, 0x83, 2048, 8192},
                                         {0, 0x07, 20240, 8192},
                                         {0, 0x0C, 48432, 8192},
                                         {0, 0x06, 72624, 1000},
                                         {0, 0x06, 89625, 1000}});
  // Both sides of the limit: 56624 to 72624 is exactly 16000 sectors and small, 73624 to 89625 is
  // 16001 and unused. The expected list is in disk order and includes the small gaps.
  const std::vector<Seg> want = {
      {kGap, 0, kNone, 0, 2048},          {kPart, 0x83, 0, 2048, 8192},  {kGap, 0, kNone, 10240, 10000},
      {kPart, 0x07, 1, 20240, 8192},      {kFree, 0, kNone, 28432, 20000}, {kPart, 0x0C, 2, 48432, 8192},
      {kGap, 0, kNone, 56624, 16000},     {kPart, 0x06, 3, 72624, 1000}, {kFree, 0, kNone, 73624, 16001},
      {kPart, 0x06, 4, 89625, 1000},      {kFree, 0, kNone, 90625, 200000 - 90625},
  };
  EXPECT_EQ(Segments(layout), want);
}

TEST(BuildSegments, LogicalPartitionsAreCutOutOfTheExtendedContainer) {
  // Three primaries and an extended partition with two logicals, as the chain reads:
  // the MBR, then each record's logical and link, starts absolute.
  const auto layout = MbrLayout(131072, {{0x80, 0x83, 2048, 8192},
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
                                         {}});
  // The container itself yields no segment and no index, so the logicals are 3 and 4. Its start
  // still cuts the free space: the 2768 sectors from 56624 to 59392 appear as two gaps, 720 up to
  // the container at 57344 and 2048 inside it.
  const std::vector<Seg> want = {
      {kGap, 0, kNone, 0, 2048},         {kPart, 0x83, 0, 2048, 8192},   {kGap, 0, kNone, 10240, 10000},
      {kPart, 0x07, 1, 20240, 8192},     {kFree, 0, kNone, 28432, 20000}, {kPart, 0x0C, 2, 48432, 8192},
      {kGap, 0, kNone, 56624, 720},      {kGap, 0, kNone, 57344, 2048},  {kPart, 0x83, 3, 59392, 8192},
      {kGap, 0, kNone, 67584, 2048},     {kPart, 0x0B, 4, 69632, 4096},  {kFree, 0, kNone, 73728, 57344},
  };
  EXPECT_EQ(Segments(layout), want);
}

TEST(BuildSegments, PartitionsAreNumberedInTableOrderSkippingEmptySlots) {
  const auto layout = MbrLayout(100000, {{}, {0, 0x07, 50000, 1000}, {}, {0, 0x83, 2048, 1000}});
  // Indexes follow the table and segments follow the disk: the partition in slot 2 is index 0
  // although it lies behind index 1.
  const std::vector<Seg> want = {
      {kGap, 0, kNone, 0, 2048},        {kPart, 0x83, 1, 2048, 1000},  {kFree, 0, kNone, 3048, 46952},
      {kPart, 0x07, 0, 50000, 1000},    {kFree, 0, kNone, 51000, 49000},
  };
  EXPECT_EQ(Segments(layout), want);
}

TEST(BuildSegments, PartitionFillingItsSpaceExactlyTakesIt) {
  const auto layout = MbrLayout(10000, {{0, 0x83, 0 + 1, 9999}});
  // The partition ends at 1 + 9999 = 10000, the end of the disk, and no segment of length zero may
  // follow it.
  const std::vector<Seg> want = {{kGap, 0, kNone, 0, 1}, {kPart, 0x83, 0, 1, 9999}};
  EXPECT_EQ(Segments(layout), want);
}

TEST(BuildSegments, TablelessVolumeIsOnePartitionFromLbaZero) {
  const auto layout = MbrLayout(81920, {{0, 0x06, 0, 81920}}, kStyleNone);
  const std::vector<Seg> want = {{kPart, 0x06, 0, 0, 81920}};
  EXPECT_EQ(Segments(layout), want);
}

TEST(BuildSegments, GptEntriesWithAFirstSectorArePartitionsOfTypeZero) {
  kvtest::GptImage g;
  g.totalSectors = 100000;
  // The pairs are first and last sector, both included, so 10240 to 30000 is 19761 sectors. The
  // empty second entry takes no index, which makes the third entry index 1.
  g.Lay({{2048, 10239}, {0, 0}, {10240, 30000}});
  DiskLayout layout;
  layout.bytesPerSector = 512;
  layout.totalSectors = 100000;
  layout.partitionStyle = kStyleGpt;
  layout.entryCount = 4;
  // The entry array starts at byte 1024, behind the two 512-byte sectors that come before it on a
  // GPT disk.
  layout.table.assign(1024 + g.array.size(), 0);
  std::copy(g.primary.begin(), g.primary.end(), layout.table.begin());
  std::copy(g.array.begin(), g.array.end(), layout.table.begin() + 1024);
  const std::vector<Seg> want = {
      {kGap, 0, kNone, 0, 2048},
      {kPart, 0, 0, 2048, 8192},
      {kPart, 0, 1, 10240, 19761},
      {kFree, 0, kNone, 30001, 69999},
  };
  EXPECT_EQ(Segments(layout), want);

  // A buffer shorter than its header claims is read only as far as it goes.
  layout.table.resize(1024 + 128);
  const std::vector<Seg> first = {
      {kGap, 0, kNone, 0, 2048}, {kPart, 0, 0, 2048, 8192}, {kFree, 0, kNone, 10240, 89760}};
  EXPECT_EQ(Segments(layout), first);
}

TEST(BuildSegments, DamagedTablesKeepEveryPartitionsExtent) {
  // Overlapping partitions, one reaching past the disk's end, one wholly past it, and an
  // extended container that overlaps a partition.
  const auto layout = MbrLayout(10000, {{0, 0x83, 1000, 3000},
                                        {0, 0x07, 2000, 3000},
                                        {0, 0x05, 3500, 5000},
                                        {0, 0x0C, 9000, 5000},
                                        {0, 0x0B, 20000, 100}});
  // Both overlapping partitions keep their full 3000 sectors, and so do the lengths that reach
  // past sector 10000. The container from 3500 to 8500 leaves no trace: the space from 5000 to
  // 9000 is one gap, and the next partition is index 2.
  const std::vector<Seg> want = {
      {kGap, 0, kNone, 0, 1000},      {kPart, 0x83, 0, 1000, 3000}, {kPart, 0x07, 1, 2000, 3000},
      {kGap, 0, kNone, 5000, 4000},   {kPart, 0x0C, 2, 9000, 5000}, {kPart, 0x0B, 3, 20000, 100},
  };
  EXPECT_EQ(Segments(layout), want);
}

TEST(BuildSegments, DiskWithoutTableIsOneUnusedArea) {
  DiskLayout layout;
  layout.totalSectors = 5000;
  // 5000 sectors would be a small gap in front of a partition, but with no partition to follow the
  // whole disk counts as unused.
  const std::vector<Seg> want = {{kFree, 0, kNone, 0, 5000}};
  EXPECT_EQ(Segments(layout), want);
  layout.totalSectors = 0;
  // An empty disk gives no segment at all, not one of length zero, and BuildSegments still
  // succeeds.
  EXPECT_TRUE(Segments(layout).empty());
}

TEST(BuildSegments, SplitSegmentsRememberTheirLengthBefore) {
  const auto layout = MbrLayout(100000, {{0, 0x83, 30000, 1000}});
  std::vector<Segment> segments;
  ASSERT_TRUE(BuildSegments(layout, segments));
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].length, 30000u);
  // The first cut shortens the 100000-sector area to 30000 and leaves 70000 behind it. Taking the
  // partition's 1000 sectors from those leaves 69000 from 31000 on, which remember the 70000.
  EXPECT_EQ(segments[0].previousLength, 100000u);
  EXPECT_EQ(segments[2].start, 31000u);
  EXPECT_EQ(segments[2].previousLength, 70000u);
}

}  // namespace
