// Directory entry groups: which entries a long name spans (and which it may not swallow),
// what is copied, and the names built from long-name pieces or from 8.3 names with their
// lower-case flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/fat/fat_entry_group.h"
#include "tests/engine/fat/fat_volume_builder.h"

namespace {

using Entry = std::vector<std::uint8_t>;
using kvtest::FatVolumeBuilder;

std::vector<std::uint8_t> Join(const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> out;
  for (const Entry& e : entries) out.insert(out.end(), e.begin(), e.end());
  return out;
}

// The pieces are made for name11, whose checksum they carry, so the short entry added after them
// must have the same name for the group to be whole.
std::vector<Entry> Named(const std::u16string& name, const char* name11) {
  std::vector<Entry> out = FatVolumeBuilder::Long(name, name11);
  out.push_back(FatVolumeBuilder::Short(name11, 0x20, 5, 100));
  return out;
}

TEST(FatEntryGroup, LongNameSpansItsPiecesAndTheShortEntry) {
  auto entries = Named(u"A name of exactly thirty chars", "ANAMEO~1   ");
  // A piece holds 13 characters, so 30 need three pieces, and the short entry makes four.
  ASSERT_EQ(entries.size(), 4u);
  // The extra entry shows that the group ends at its short entry and not at the end of the bytes.
  entries.push_back(FatVolumeBuilder::Short("NEXT    TXT", 0x20, 9, 1));
  const auto bytes = Join(entries);
  EXPECT_EQ(FatEntrySize(bytes), 4u * 32);
  std::u16string name;
  EXPECT_EQ(FatEntryName(std::span(bytes).first(4 * 32), name), 30u);
  EXPECT_EQ(name, u"A name of exactly thirty chars");
  EXPECT_TRUE(FatIsCopyable(std::span(bytes).first(4 * 32)));
}

struct SwallowCase {
  const char* what;
  std::vector<Entry> entries;
};

class FatEntryGroupAlone : public ::testing::TestWithParam<SwallowCase> {};

// Each of these leading entries is a group of one and is not copied.
TEST_P(FatEntryGroupAlone, LeadingEntryStandsAlone) {
  const auto bytes = Join(GetParam().entries);
  EXPECT_EQ(FatEntrySize(bytes), 32u) << GetParam().what;
  EXPECT_FALSE(FatIsCopyable(std::span(bytes).first(32))) << GetParam().what;
}

// The mark overwrites the piece's number. Taken for a number, the low six bits of 0xE5 would mean
// 37 pieces, a group of 38 entries.
Entry Deleted(Entry e) {
  e[0] = 0xE5;
  return e;
}

// 25 characters make two pieces, stored last piece first: kPieces[0] is number 2 with the
// last-piece bit (0x42), kPieces[1] is number 1.
const std::vector<Entry> kPieces = FatVolumeBuilder::Long(u"Two pieces of a long name", "TWOPIE~1   ");
const Entry kFile = FatVolumeBuilder::Short("FILE    TXT", 0x20, 3, 10);

// The orphan is followed by two short entries because a two-piece name spans three entries: there
// is room for the whole group, so only what the entries hold can rule it out.
INSTANTIATE_TEST_SUITE_P(
    Entries, FatEntryGroupAlone,
    ::testing::Values(SwallowCase{"deleted first piece", {Deleted(kPieces[0]), Deleted(kPieces[1]), kFile, kFile}},
                      SwallowCase{"orphan last piece", {kPieces[0], kFile, kFile}},
                      SwallowCase{"middle piece first", {kPieces[1], kFile}},
                      SwallowCase{"pieces without a short entry", {kPieces[0], kPieces[1], kPieces[0]}},
                      SwallowCase{"name running past the directory", {kPieces[0], kPieces[1]}},
                      SwallowCase{"free entry", {Entry(32, 0), kFile}},
                      SwallowCase{"volume label", {FatVolumeBuilder::Short("LABEL      ", 0x08, 0, 0), kFile}},
                      SwallowCase{"dot", {FatVolumeBuilder::Short(".          ", 0x10, 4, 0), kFile}},
                      SwallowCase{"dot dot", {FatVolumeBuilder::Short("..         ", 0x10, 0, 0), kFile}}));

TEST(FatEntryGroup, NoEntryLeftGivesSizeZero) {
  // One byte less than an entry, so even a single entry would run past the end.
  const std::vector<std::uint8_t> short31(31, 'A');
  EXPECT_EQ(FatEntrySize(short31), 0u);
  EXPECT_EQ(FatEntrySize({}), 0u);
}

// Pieces out of order, or carrying another short name's checksum or a cluster, name
// nothing: each stands alone, and the short entry is a group of its own to copy.
TEST(FatEntryGroup, BrokenPiecesLeaveTheShortEntryAGroupOfItsOwn) {
  // The field at is a byte within the piece: 0 is its number, 12 its type, 13 the checksum of the
  // short name and 26 the start cluster.
  struct Fault {
    const char* what;
    std::size_t piece, at;
    std::uint8_t value;
  };
  for (const Fault& f : {Fault{"second piece numbered 3", 1, 0, 0x03}, Fault{"wrong checksum", 0, 13, 0x00},
                         Fault{"wrong checksum on the first piece", 1, 13, 0x00}, Fault{"start cluster", 1, 26, 0x09},
                         Fault{"piece type", 0, 12, 0x01}}) {
    auto entries = Named(u"Two pieces of a long name", "TWOPIE~1   ");
    // Before the fault the group is whole, two pieces and a short entry of 32 bytes each, so what
    // follows is due to the one changed byte.
    ASSERT_EQ(FatEntrySize(Join(entries)), 96u);
    entries[f.piece][f.at] = f.value;
    const auto bytes = Join(entries);
    EXPECT_EQ(FatEntrySize(bytes), 32u) << f.what;
    EXPECT_FALSE(FatIsCopyable(std::span(bytes).first(32))) << f.what;
    // The size is asked with the rest of the directory in view, so the second piece could still
    // claim the short entry after it.
    EXPECT_EQ(FatEntrySize(std::span(bytes).subspan(32)), 32u) << f.what;
    EXPECT_FALSE(FatIsCopyable(std::span(bytes).subspan(32, 32))) << f.what;
    EXPECT_TRUE(FatIsCopyable(std::span(bytes).subspan(64, 32))) << f.what;
  }
}

TEST(FatEntryGroup, BrokenPieceSequenceHasNoName) {
  auto entries = Named(u"Two pieces of a long name", "TWOPIE~1   ");
  entries[1][0] = 0x03;  // should be 1
  const auto bytes = Join(entries);
  // Filled beforehand, so that a name left untouched on failure would show.
  std::u16string name = u"x";
  EXPECT_EQ(FatEntryName(bytes, name), 0u);
  EXPECT_TRUE(name.empty());
}

TEST(FatEntryGroup, NonAsciiLongNamesStayUtf16) {
  // These are 10 UTF-16 units, less than one piece holds, so the length returned must leave out
  // the terminator and padding.
  const std::u16string name = u"Gr\u00FC\u00DFe \u03A9 \u65E5\u672C";
  const auto bytes = Join(Named(name, "GRE_~1     "));
  std::u16string got;
  EXPECT_EQ(FatEntryName(std::span(bytes).first(FatEntrySize(bytes)), got), name.size());
  EXPECT_EQ(got, name);
}

// In flags, 0x08 puts the base name in lower case and 0x10 the extension; 0x18 does both.
struct ShortCase {
  const char* name11;
  std::uint8_t flags;
  std::u16string expected;
};

class FatShortName : public ::testing::TestWithParam<ShortCase> {};

TEST_P(FatShortName, FollowsTheCaseFlags) {
  const Entry e = FatVolumeBuilder::Short(GetParam().name11, 0x20, 0, 0, GetParam().flags);
  std::u16string name;
  EXPECT_EQ(FatEntryName(e, name), GetParam().expected.size());
  EXPECT_EQ(name, GetParam().expected);
}

// The padding spaces go, and the dot appears only with an extension: "NOEXT" gets none, while
// "$RECYCLEBIN" fills all 11 places and is split after the eighth. Digits and signs are the same
// under either flag.
INSTANTIATE_TEST_SUITE_P(Names, FatShortName,
                         ::testing::Values(ShortCase{"README  TXT", 0x00, u"README.TXT"},
                                           ShortCase{"README  TXT", 0x18, u"readme.txt"},
                                           ShortCase{"README  TXT", 0x08, u"readme.TXT"},
                                           ShortCase{"README  TXT", 0x10, u"README.txt"},
                                           ShortCase{"NOEXT      ", 0x08, u"noext"},
                                           ShortCase{"$RECYCLEBIN", 0x00, u"$RECYCLE.BIN"},
                                           ShortCase{"A1-B_2  X  ", 0x18, u"a1-b_2.x"}));

}  // namespace
