#include "disk/partition_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "base/byte_order.h"
#include "base/crc32.h"
#include "disk/gpt_layout.h"
#include "disk/mbr_layout.h"

namespace {
std::array<std::uint8_t, 16> Entry(std::uint8_t boot, std::uint8_t type, std::uint32_t start, std::uint32_t count) {
  std::array<std::uint8_t, 16> e{};
  PutMbrEntry(e, 0, {boot, type, start, count});
  return e;
}

std::vector<std::uint8_t> MbrSector(std::initializer_list<clMbrEntry> entries, std::size_t size = 512) {
  std::vector<std::uint8_t> s(size, 0);
  std::span<std::uint8_t> table(s.data() + mbr::kFirstEntry, mbr::kTableBytes);
  std::size_t i = 0;
  for (const clMbrEntry& e : entries) PutMbrEntry(table, i++, e);
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

struct EntryCase {
  std::uint8_t boot, type;
  std::uint32_t start, count;
  bool valid;
};

TEST(MbrEntry, ValidityFollowsBootFlagTypeStartAndCount) {
  const EntryCase cases[] = {
      {0x00, 0x00, 0, 0, true},         // unused
      {0x00, 0x00, 1, 0, false},        // type 0 with a start
      {0x00, 0x00, 0, 5, false},        // type 0 with a length
      {0x00, 0x83, 2048, 100, true},
      {0x00, 0x83, 0, 100, false},
      {0x00, 0x83, 2048, 0, false},
      {0x80, 0x07, 2048, 100, true},
      {0x80, 0x00, 0, 0, false},        // active but unused
      {0x80, 0x00, 2048, 100, false},
      {0x80, 0x07, 0, 100, false},
      {0x01, 0x83, 2048, 100, false},   // neither 0 nor 0x80
      {0x81, 0x83, 2048, 100, false},
  };
  for (const EntryCase& c : cases) {
    EXPECT_EQ(IsValidMbrEntry(Entry(c.boot, c.type, c.start, c.count)), c.valid)
        << "boot " << int(c.boot) << " type " << int(c.type) << " start " << c.start << " count " << c.count;
  }
  const auto good = Entry(0, 0x83, 2048, 100);
  EXPECT_FALSE(IsValidMbrEntry(std::span(good).first(15)));
}

TEST(Mbr, NeedsSignatureAndFourValidEntriesInsideTheSpan) {
  auto s = MbrSector({{0x80, 0x07, 2048, 1000}, {0, 0x05, 4096, 8000}});
  EXPECT_TRUE(IsValidMbr(s));
  EXPECT_TRUE(IsValidMbr(MbrSector({{0, 0x83, 63, 10}}, 4096)));
  EXPECT_FALSE(IsValidMbr(std::span(s).first(511)));
  EXPECT_FALSE(IsValidMbr({}));

  auto badSig = s;
  badSig[511] = 0xAB;
  EXPECT_FALSE(IsValidMbr(badSig));
  auto badSig0 = s;
  badSig0[510] = 0x54;
  EXPECT_FALSE(IsValidMbr(badSig0));
  auto badEntry = s;
  badEntry[mbr::kFirstEntry + 3 * 16] = 0x01;  // boot flag of the last entry
  EXPECT_FALSE(IsValidMbr(badEntry));
}

TEST(Mbr, ProtectiveMbrCoversTheDiskFromLbaOne) {
  EXPECT_TRUE(IsProtectiveMbr(MbrSector({{0, 0xEE, 1, 0xFFFFFFFF}})));
  EXPECT_FALSE(IsProtectiveMbr(MbrSector({{0, 0xEE, 1, 0xFFFFFFFE}})));
  EXPECT_FALSE(IsProtectiveMbr(MbrSector({{0, 0xEE, 2, 0xFFFFFFFF}})));
  EXPECT_FALSE(IsProtectiveMbr(MbrSector({{0, 0xEF, 1, 0xFFFFFFFF}})));
  EXPECT_FALSE(IsProtectiveMbr(MbrSector({{0, 0xEE, 1, 0xFFFFFFFF}, {}, {0, 0x07, 0, 0}})));
  EXPECT_FALSE(IsProtectiveMbr(std::span<const std::uint8_t>(MbrSector({{0, 0xEE, 1, 0xFFFFFFFF}})).first(500)));
}

TEST(Mbr, ProtectiveMbrMayCountTheDisksSectorsWhenTheSizeIsKnown) {
  const auto small = MbrSector({{0, 0xEE, 1, 65535}});
  EXPECT_FALSE(IsProtectiveMbr(small));
  EXPECT_TRUE(IsProtectiveMbr(small, 65536));
  EXPECT_FALSE(IsProtectiveMbr(small, 65537));
  EXPECT_FALSE(IsProtectiveMbr(MbrSector({{0, 0xEE, 1, 0}}), 1));
  EXPECT_TRUE(IsProtectiveMbr(MbrSector({{0, 0xEE, 1, 0xFFFFFFFE}}), 0xFFFFFFFFull));
  EXPECT_TRUE(IsProtectiveMbr(MbrSector({{0, 0xEE, 1, 0xFFFFFFFF}}), std::uint64_t{1} << 40));
  EXPECT_FALSE(IsProtectiveMbr(MbrSector({{0, 0xEE, 1, 0xFFFFFFFE}}), std::uint64_t{1} << 40));
}

TEST(Mbr, ExtendedTypes) {
  EXPECT_TRUE(IsExtendedType(0x05));
  EXPECT_TRUE(IsExtendedType(0x0F));
  for (int t : {0x00, 0x85, 0x0C, 0x07, 0x83, 0xEE}) EXPECT_FALSE(IsExtendedType(static_cast<std::uint8_t>(t))) << t;
}

TEST(MbrChain, RebaseMakesLogicalsRelativeToTheirRecordAndLinksToTheContainer) {
  std::array<std::uint8_t, 64> four{};
  PutMbrEntry(four, 0, {0, 0x83, 2048, 100});
  PutMbrEntry(four, 1, {0, 0x05, 10000, 300});
  PutMbrEntry(four, 3, {0, 0x07, 7, 0});  // unused: its start stays as it is
  ASSERT_TRUE(RebaseMbrEntries(four, 50000, 40000));
  EXPECT_EQ(MbrEntryAt(four, 0).startLba, 52048u);
  EXPECT_EQ(MbrEntryAt(four, 1).startLba, 50000u);
  EXPECT_EQ(MbrEntryAt(four, 2).startLba, 0u);
  EXPECT_EQ(MbrEntryAt(four, 3).startLba, 7u);
  EXPECT_EQ(FindExtendedLink(four), 1);
}

TEST(MbrChain, RebaseRefusesStartsBeyond32BitsAndLeavesEntriesAlone) {
  std::array<std::uint8_t, 64> four{};
  PutMbrEntry(four, 0, {0, 0x83, 0x100, 10});
  PutMbrEntry(four, 1, {0, 0x83, 0x200, 10});
  const auto before = four;
  EXPECT_FALSE(RebaseMbrEntries(four, 0xFFFFFF00u, 0));
  EXPECT_EQ(four, before);
  EXPECT_FALSE(RebaseMbrEntries(four, std::uint64_t{1} << 32, 0));
  EXPECT_FALSE(RebaseMbrEntries(std::span(four).first(63), 0, 0));
}

TEST(MbrChain, LinkIsTheFirstUsedExtendedEntry) {
  std::array<std::uint8_t, 64> four{};
  EXPECT_EQ(FindExtendedLink(four), -1);
  PutMbrEntry(four, 0, {0, 0x0F, 500, 0});  // unused extended entry is no link
  PutMbrEntry(four, 2, {0, 0x0F, 600, 10});
  PutMbrEntry(four, 3, {0, 0x05, 700, 10});
  EXPECT_EQ(FindExtendedLink(four), 2);
  EXPECT_EQ(FindExtendedLink(std::span(four).first(48)), -1);
}

TEST(MbrChain, CollectAppendsFourRebasedEntriesPerRecord) {
  std::vector<std::uint8_t> table;
  const auto master = MbrSector({{0x80, 0x07, 2048, 1000}, {0, 0x0F, 4096, 9000}});
  ASSERT_TRUE(CollectMbrEntries(table, master, 0, 0));
  const auto ebr = MbrSector({{0, 0x83, 2048, 500}, {0, 0x05, 3000, 600}});
  ASSERT_TRUE(CollectMbrEntries(table, ebr, 4096, 4096));
  ASSERT_EQ(table.size(), 128u);
  EXPECT_EQ(MbrEntryAt(table, 1).startLba, 4096u);
  EXPECT_EQ(MbrEntryAt(table, 4).startLba, 6144u);
  EXPECT_EQ(MbrEntryAt(table, 5).startLba, 7096u);
  EXPECT_EQ(MbrEntryAt(table, 4).type, 0x83);
  EXPECT_EQ(MbrEntryAt(table, 0).bootIndicator, 0x80);

  EXPECT_FALSE(CollectMbrEntries(table, std::span(ebr).first(511), 4096, 4096));
  EXPECT_FALSE(CollectMbrEntries(table, MbrSector({{0, 0x83, 0x10, 1}}), 0xFFFFFFFFu, 0));
  EXPECT_EQ(table.size(), 128u);
  EXPECT_EQ(MbrEntryAt(table, 99).type, 0);  // outside the span: empty
}

// A GPT header with a correct CRC over `size` bytes, in a buffer of `bufferBytes`.
std::vector<std::uint8_t> GptHeader(std::uint64_t myLba, std::uint64_t altLba, std::uint32_t size = 92,
                                    std::size_t bufferBytes = 512) {
  std::vector<std::uint8_t> h(bufferBytes, 0);
  std::memcpy(h.data(), "EFI PART", 8);
  put32(h, gpt::kRevision, 0x00010000);
  put32(h, gpt::kHeaderSize, size);
  put64(h, gpt::kMyLba, myLba);
  put64(h, gpt::kAlternateLba, altLba);
  put64(h, gpt::kFirstUsableLba, 34);
  put64(h, gpt::kLastUsableLba, 65502);
  for (int i = 0; i < 16; ++i) h[gpt::kDiskGuid + i] = static_cast<std::uint8_t>(0xA0 + i);
  put64(h, gpt::kEntryArrayLba, myLba == 1 ? 2 : 65503);
  put32(h, gpt::kEntryCount, 128);
  put32(h, gpt::kEntrySize, 128);
  return h;
}
void Seal(std::vector<std::uint8_t>& h) {
  put32(h, gpt::kHeaderCrc, 0);
  put32(h, gpt::kHeaderCrc, Crc32(h.data(), le32(h, gpt::kHeaderSize)));
}
std::vector<std::uint8_t> Sealed(std::vector<std::uint8_t> h) {
  Seal(h);
  return h;
}

TEST(GptHeader, ValidWithSignatureZeroReservedSizeAndCrc) {
  EXPECT_TRUE(IsValidGptHeader(Sealed(GptHeader(1, 65535))));
  EXPECT_TRUE(IsValidGptHeader(Sealed(GptHeader(1, 65535, 512))));
  EXPECT_TRUE(IsValidGptHeader(std::span<const std::uint8_t>(Sealed(GptHeader(1, 65535))).first(92)));

  struct Case {
    const char* what;
    std::vector<std::uint8_t> header;
  };
  auto badSig = GptHeader(1, 65535);
  badSig[7] = 'S';
  auto reserved = GptHeader(1, 65535);
  put32(reserved, gpt::kReserved, 1);
  auto staleCrc = Sealed(GptHeader(1, 65535));
  staleCrc[gpt::kDiskGuid] ^= 1;
  std::vector<Case> cases = {
      {"signature", Sealed(badSig)},
      {"reserved field", Sealed(reserved)},
      {"size 91", Sealed(GptHeader(1, 65535, 91))},
      // A header spilling into the next sector, even with a CRC computed over all of it.
      {"size 513", Sealed(GptHeader(1, 65535, 513, 1024))},
      {"size 0xFFFFFFFF", GptHeader(1, 65535, 0xFFFFFFFFu)},
      {"stale CRC", staleCrc},
  };
  for (const Case& c : cases) EXPECT_FALSE(IsValidGptHeader(c.header)) << c.what;
  // The header size must lie inside the span it is checked in.
  EXPECT_FALSE(IsValidGptHeader(std::span<const std::uint8_t>(Sealed(GptHeader(1, 65535, 200))).first(150)));
  EXPECT_FALSE(IsValidGptHeader(std::span<const std::uint8_t>(Sealed(GptHeader(1, 65535))).first(91)));
}

TEST(GptHeader, BackupAgreesWhenItMirrorsThePrimary) {
  const auto primary = Sealed(GptHeader(1, 65535));
  const auto backup = Sealed(GptHeader(65535, 1));
  EXPECT_TRUE(GptHeadersAgree(primary, backup));

  struct Case {
    const char* what;
    std::size_t at;
    std::uint64_t value;
    int bytes;
  };
  const Case cases[] = {
      {"revision", gpt::kRevision, 0x00010001, 4},
      {"header size", gpt::kHeaderSize, 96, 4},
      {"backup MyLBA", gpt::kMyLba, 65534, 8},
      {"backup AlternateLBA", gpt::kAlternateLba, 2, 8},
      {"first usable", gpt::kFirstUsableLba, 35, 8},
      {"last usable", gpt::kLastUsableLba, 65501, 8},
      {"disk GUID", gpt::kDiskGuid, 0, 4},
      {"backup array not after last usable", gpt::kEntryArrayLba, 65502, 8},
      {"entry count", gpt::kEntryCount, 64, 4},
      {"entry size", gpt::kEntrySize, 256, 4},
  };
  for (const Case& c : cases) {
    auto b = backup;
    if (c.bytes == 8) put64(b, c.at, c.value); else put32(b, c.at, static_cast<std::uint32_t>(c.value));
    EXPECT_FALSE(GptHeadersAgree(primary, Sealed(b))) << c.what;
  }
  auto sig = backup;
  sig[0] = 'X';
  EXPECT_FALSE(GptHeadersAgree(primary, sig));

  // A usable range to the end of the numbers leaves no place after it, not even LBA 0.
  auto p = primary, b = backup;
  put64(p, gpt::kLastUsableLba, std::numeric_limits<std::uint64_t>::max());
  put64(b, gpt::kLastUsableLba, std::numeric_limits<std::uint64_t>::max());
  put64(b, gpt::kEntryArrayLba, 0);
  EXPECT_FALSE(GptHeadersAgree(p, b));
  // Room between the usable range and the backup array is no disagreement.
  auto early = primary, roomy = backup;
  put64(early, gpt::kLastUsableLba, 40000);
  put64(roomy, gpt::kLastUsableLba, 40000);
  EXPECT_TRUE(GptHeadersAgree(Sealed(early), Sealed(roomy)));
  EXPECT_FALSE(GptHeadersAgree(std::span(primary).first(91), backup));
}

TEST(GptEntryArray, SizesAreComputedIn64Bits) {
  auto h = GptHeader(1, 65535);
  EXPECT_EQ(GptEntryArrayBytes(h), 16384u);
  EXPECT_EQ(GptEntryArraySectors(h, 512), 32u);
  EXPECT_EQ(GptEntryArraySectors(h, 4096), 4u);
  EXPECT_EQ(GptEntryArraySectors(h, 0), 0u);
  put32(h, gpt::kEntryCount, 100);
  EXPECT_EQ(GptEntryArraySectors(h, 512), 25u);
  put32(h, gpt::kEntryCount, 0xFFFFFFFFu);
  put32(h, gpt::kEntrySize, 0xFFFFFFFFu);
  EXPECT_EQ(GptEntryArrayBytes(h), 0xFFFFFFFE00000001ull);
  EXPECT_EQ(GptEntryArraySectors(h, 512), 0xFFFFFFFE00000001ull / 512 + 1);
  EXPECT_EQ(GptEntryArrayBytes(std::span(h).first(84)), 0u);
}

TEST(GptEntryArray, CrcCoversExactlyTheArrayBytes) {
  auto h = GptHeader(1, 65535);
  put32(h, gpt::kEntryCount, 4);
  std::vector<std::uint8_t> array(4 * 128 + 7, 0x5A);
  put32(h, gpt::kEntryArrayCrc, Crc32(array.data(), 512));
  EXPECT_TRUE(GptEntryArrayCrcMatches(h, array));
  EXPECT_FALSE(GptEntryArrayCrcMatches(h, std::span(array).first(511)));
  array[100] ^= 1;
  EXPECT_FALSE(GptEntryArrayCrcMatches(h, array));
  // A count that would need more bytes than given is refused without reading past them.
  put32(h, gpt::kEntryCount, 0xFFFFFFFFu);
  EXPECT_FALSE(GptEntryArrayCrcMatches(h, array));
}
}  // namespace
