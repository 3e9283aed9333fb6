// DataRunFixture lists: decoding against hand-laid bytes, the minimal signed form, encoding back,
// and the single-run remap.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_run_list.h"
#include "tests/engine/ntfs/ntfs_builder.h"

namespace {

using namespace kvtest::ntfsb;
// Clusters run from 0 to 0xFFFFF; the malformed cases that leave the volume are measured against
// this.
constexpr std::uint64_t kVolume = 1 << 20;

struct Decoded {
  std::uint32_t result;
  std::vector<DataRunFixture> runs;
  std::uint64_t byteLength;
};

Decoded DecodeBytes(Bytes attribute, std::uint64_t volumeClusters = kVolume) {
  NtfsAttribute a;
  // A refused parse and a refused decode both come back as NTFS_INVALID, so a test that expects
  // this result does not tell which of the two stopped the bytes.
  if (!NtfsAttribute::Parse(attribute, a)) return {NTFS_INVALID, {}, 0};
  ExtentList list;
  // Braced initializers are evaluated from left to right, so DecodeRunList has filled the list
  // before its byteLength is read. Moving that field ahead of result would read it too early.
  Decoded d{DecodeRunList(a, volumeClusters, list), {}, list.byteLength};
  // DataRunFixture takes the length first and the start second.
  for (const Extent& e : list.extents()) d.runs.push_back({e.length, e.start});
  return d;
}

Bytes WithRuns(Bytes runs, std::uint64_t lowest, std::uint64_t highest, std::uint64_t dataSize = 12345) {
  NonResidentAttributeFixture s;
  s.lowest = lowest;
  s.highest = highest;
  s.runs = std::move(runs);
  s.allocated = (highest + 1 - lowest) * 4096;
  s.dataSize = dataSize;
  return NonResident(s);
}

bool SameRuns(const std::vector<DataRunFixture>& a, const std::vector<DataRunFixture>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].length != b[i].length || a[i].start != b[i].start) return false;
  }
  return true;
}

TEST(NtfsRunListDecode, OneRunOfSixteenClustersAtCluster256) {
  // In the header byte 0x21 the low half gives one length byte and the high half two offset bytes.
  // The length is 0x10 = 16, the offset 0x0100 = 256 in little-endian order, and the zero byte
  // ends the list.
  const Decoded d = DecodeBytes(WithRuns({0x21, 0x10, 0x00, 0x01, 0x00}, 0, 15));
  ASSERT_EQ(d.result, NTFS_OK);
  EXPECT_TRUE(SameRuns(d.runs, {{16, 256}}));
  // Sixteen clusters would be 65536 bytes, so 12345 can only have come from the attribute's data
  // size.
  EXPECT_EQ(d.byteLength, 12345u);
}

TEST(NtfsRunListDecode, OffsetsAreSignedAndSparseRunsDoNotMoveTheStart) {
  // 8 at 0x1000, 4 sparse, 2 at 0x1000 - 0x10, 1 at that + 0x7F; 15 VCNs from 100.
  const Bytes runs = {0x21, 0x08, 0x00, 0x10, 0x01, 0x04, 0x11, 0x02, 0xF0, 0x11, 0x01, 0x7F, 0x00};
  const Decoded d = DecodeBytes(WithRuns(runs, 100, 114));
  ASSERT_EQ(d.result, NTFS_OK);
  // The header 0x01 has no offset field, which marks the sparse run. The 0xF0 after it is -16 and
  // counts from 0x1000, the last real start.
  EXPECT_TRUE(SameRuns(d.runs, {{8, 0x1000}, {4, kSparse}, {2, 0xFF0}, {1, 0xFF0 + 0x7F}}));
}

TEST(NtfsRunListDecode, NoClustersGivesAnEmptyListWithTheDataSize) {
  const Decoded d = DecodeBytes(WithRuns({0x00}, 0, kNoVcn, 0));
  ASSERT_EQ(d.result, NTFS_OK);
  EXPECT_TRUE(d.runs.empty());
  EXPECT_EQ(d.byteLength, 0u);
}

TEST(NtfsRunListDecode, MalformedRunListsAreFormatErrors) {
  struct Case {
    const char* what;
    Bytes runs;
    std::uint64_t lowest, highest;
  };
  // Some numbers behind the cases: length 0xF0 is -16 as a signed byte; offset 0x80 is -128; 0x10
  // followed by 0xE0 gives 16 - 32 = -16; start 0xFFFF8 plus 16 clusters ends at 0x100008, past
  // the volume's 0x100000; and header 0x48 asks for 8 length bytes and 4 offset bytes.
  const Case cases[] = {
      {"covers VCNs 0-15 of 0-31", {0x21, 0x10, 0x00, 0x01, 0x00}, 0, 31},
      {"passes the highest VCN", {0x21, 0x20, 0x00, 0x01, 0x00}, 0, 15},
      {"zero length", {0x21, 0x00, 0x00, 0x01, 0x00}, 0, 15},
      {"negative length", {0x21, 0xF0, 0x00, 0x01, 0x00}, 0, 15},
      {"no length field", {0x20, 0x00, 0x01, 0x00}, 0, 15},
      {"nine-byte length field", {0x09, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, 0, 0},
      {"nine-byte offset field", {0x91, 0x01, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, 0, 0},
      {"start before cluster 0", {0x11, 0x10, 0x80, 0x00}, 0, 15},
      {"second start before cluster 0", {0x11, 0x01, 0x10, 0x11, 0x01, 0xE0, 0x00}, 0, 1},
      {"run past the volume", {0x31, 0x10, 0xF8, 0xFF, 0x0F, 0x00}, 0, 15},
      {"start past the volume", {0x41, 0x01, 0x00, 0x00, 0x00, 0x10, 0x00}, 0, 0},
      {"fields past the attribute", {0x48, 0x01}, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes a = WithRuns(c.runs, c.lowest, c.highest);
    EXPECT_EQ(DecodeBytes(a).result, NTFS_INVALID) << c.what;
  }
  // A list that never ends inside its attribute.
  Bytes endless = WithRuns({0x11, 0x01, 0x05}, 0, 0);
  // From offset 64, where the run list starts, the bytes now read as one-cluster sparse runs back
  // to back, with no zero byte to end them.
  std::fill(endless.begin() + 64, endless.end(), 0x01);
  EXPECT_EQ(DecodeBytes(endless).result, NTFS_INVALID);
}

TEST(NtfsEncodeSignedMinimal, ShortestTwosComplementForm) {
  // The top bit of the last byte is the sign, so 128 needs a second byte because 0x80 alone means
  // -128, and 0x800000 needs a fourth. The lowest 64-bit value is written as a subtraction since
  // its magnitude does not fit the signed type.
  const std::pair<std::int64_t, Bytes> table[] = {
      {0, {0x00}},
      {1, {0x01}},
      {127, {0x7F}},
      {128, {0x80, 0x00}},
      {255, {0xFF, 0x00}},
      {256, {0x00, 0x01}},
      {-1, {0xFF}},
      {-128, {0x80}},
      {-129, {0x7F, 0xFF}},
      {-256, {0x00, 0xFF}},
      {0x7FFFFFFFFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {-0x7FFFFFFFFFFFFFFF - 1, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
      {0x800000, {0x00, 0x00, 0x80, 0x00}},
  };
  for (const auto& [value, bytes] : table) {
    const SignedBytes s = EncodeSignedMinimal(value);
    EXPECT_EQ(Bytes(s.bytes.begin(), s.bytes.begin() + s.count), bytes) << value;
  }
}

ExtentList ListOf(const std::vector<DataRunFixture>& runs) {
  ExtentList l;
  l.Allocate(static_cast<std::uint32_t>(runs.size()));
  // Add takes the start before the length, the reverse of DataRunFixture.
  for (const DataRunFixture& r : runs) l.Add(r.start, r.length);
  return l;
}

TEST(NtfsRunListEncode, DecodeOfEncodeGivesTheSameRuns) {
  // The lists also cover cluster 0 as a real start, a list that is nothing but a hole, and steps
  // backwards such as 50000 to 10 and 0x80 to 0x7F.
  const std::vector<std::vector<DataRunFixture>> lists = {
      {{1, 0}},
      {{16, 256}},
      {{8, 0x1000}, {4, kSparse}, {2, 0xFF0}, {1, 0x106F}},
      {{100, kSparse}},
      {{3, 50000}, {5, 10}, {7, 0x7FFFF}, {1, 0x80}, {2, 0x7F}},
      {{0x12345, 0xABCDE}, {1, 0}, {0x100, kSparse}, {9, 0xFFF00}},
      {{1, 5}, {1, 5}},  // the same start twice: a zero offset is one byte, not sparse
  };
  for (const auto& runs : lists) {
    const ExtentList l = ListOf(runs);
    std::uint64_t vcns = 0;
    for (const DataRunFixture& r : runs) vcns += r.length;
    // The highest VCN has to match the runs, since decoding refuses a list that covers more or
    // less: runs of 8, 4, 2 and 1 clusters make 15 VCNs, 0 to 14.
    Bytes room = WithRuns({0x00}, 0, vcns - 1);
    room.resize(1024, 0xEE);
    ASSERT_TRUE(EncodeRunList(l, room));
    NtfsAttribute a;
    ASSERT_TRUE(NtfsAttribute::Parse(room, a));
    EXPECT_EQ(a.length() % 8, 0u);
    // The run list starts at 64 and the whole length is rounded up to 8, so a list of 1 to 8 bytes
    // gives an attribute of 72.
    EXPECT_EQ(a.length(), (64 + RunListBytes(l) + 7) / 8 * 8);
    const Decoded d = DecodeBytes(Bytes(room.begin(), room.begin() + a.length()));
    ASSERT_EQ(d.result, NTFS_OK);
    EXPECT_TRUE(SameRuns(d.runs, runs));
  }
}

TEST(NtfsRunListEncode, ALongerListIsRefusedWhenItDoesNotFitItsRoom) {
  // The source's one wide run becomes many runs: the caller learns the new length first.
  Bytes source = WithRuns(WideRuns({{64, 1000}}), 0, 63);
  std::vector<DataRunFixture> runs;
  // Starts lie two clusters apart, so no two runs touch and could be joined. The first run takes 4
  // bytes and the other 63 take 3 each; with the ending zero that is 194 bytes for the same 64
  // clusters.
  for (std::uint64_t i = 0; i < 64; ++i) runs.push_back({1, 1000 + 2 * i});
  const ExtentList l = ListOf(runs);
  NtfsAttribute a;
  ASSERT_TRUE(NtfsAttribute::Parse(source, a));
  const std::uint64_t needed = EncodedAttributeLength(a, l);
  EXPECT_GT(needed, source.size());
  Bytes tight = source;
  // Attribute lengths go in steps of 8, so this is the largest aligned room that is still too
  // small.
  tight.resize(needed - 8, 0x5A);
  const Bytes before = tight;
  EXPECT_FALSE(EncodeRunList(l, tight));
  EXPECT_EQ(tight, before);
  tight.resize(needed, 0x5A);
  EXPECT_TRUE(EncodeRunList(l, tight));

  // A run of no clusters cannot be written down; RunListBytes reports that as 0, and EncodeRunList
  // refuses the list although the room is large enough for the longer one above.
  ExtentList zero = ListOf({{0, 7}});
  EXPECT_EQ(RunListBytes(zero), 0u);
  EXPECT_FALSE(EncodeRunList(zero, tight));
}

TEST(NtfsRunListEncode, AnAttributeWhoseNameFollowsItsRunsIsRefused) {
  // Re-encoding rewrites everything from the run list on, so a name there would be lost.
  NonResidentAttributeFixture s;
  s.name = u"x";
  s.highest = 0;
  s.runs = WideRuns({{1, 10}});
  s.allocated = 4096;
  Bytes a = NonResident(s);
  a.resize(a.size() + 8, 0);
  // The length field at offset 4 has to take in the 8 added bytes, or the name offset set below
  // would point outside the attribute.
  Put(a, 4, a.size(), 4);
  NtfsAttribute parsed;
  ASSERT_TRUE(NtfsAttribute::Parse(a, parsed));
  // Offset 10 holds the name's offset. It now points at the last 8 bytes, behind the run list, and
  // that alone turns an attribute that just parsed into a refused one.
  Put(a, 10, a.size() - 8, 2);
  EXPECT_FALSE(NtfsAttribute::Parse(a, parsed));
  EXPECT_FALSE(EncodeRunList(ListOf({{1, 10}}), a));
}

TEST(NtfsRemapToSingleRun, OneRunCoveringTheSizeInWholeClusters) {
  struct Case {
    std::uint64_t start, size, initialized;
    std::vector<DataRunFixture> runs;
    std::uint64_t highest, allocated, initializedAfter;
  };
  // 10000 bytes in 4096-byte clusters round up to 3, so the highest VCN is 2 and the allocated
  // size 12288. A sparse run counts as fully initialized, whatever was stored before: 5 becomes 1
  // << 20. Size 0 leaves no run at all.
  const Case cases[] = {
      {300, 10000, 10000, {{3, 300}}, 2, 12288, 10000},
      {7, 4096, 0, {{1, 7}}, 0, 4096, 0},                         // initialized size 0 stays 0
      {kSparse, 1 << 20, 5, {{256, kSparse}}, 255, 1 << 20, 1 << 20},
      {9, 0, 0, {}, kNoVcn, 0, 0},
  };
  for (const Case& c : cases) {
    NonResidentAttributeFixture s;
    // The old VCN range, runs and sizes match none of the expected results, so a field the remap
    // forgets to rewrite shows up.
    s.lowest = 40;
    s.highest = 80;
    s.runs = WideRuns({{41, 2000}});
    s.allocated = 99;
    s.dataSize = 77;
    s.initialized = c.initialized;
    Bytes room = NonResident(s);
    room.resize(256, 0);
    ASSERT_TRUE(RemapToSingleRun(room, 4096, c.start, c.size));
    NtfsAttribute a;
    ASSERT_TRUE(NtfsAttribute::Parse(room, a));
    EXPECT_EQ(a.lowestVcn(), 0u);
    EXPECT_EQ(a.highestVcn(), c.highest);
    EXPECT_EQ(a.allocatedSize(), c.allocated);
    EXPECT_EQ(a.dataSize(), c.size);
    EXPECT_EQ(a.initializedSize(), c.initializedAfter);
    const Decoded d = DecodeBytes(Bytes(room.begin(), room.begin() + a.length()));
    ASSERT_EQ(d.result, NTFS_OK);
    EXPECT_TRUE(SameRuns(d.runs, c.runs));
  }
}

}  // namespace
