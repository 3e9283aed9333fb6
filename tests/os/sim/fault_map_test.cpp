/*
 * Checks the fault map that makes a simulated disk fail or damage chosen sectors. Text is parsed
 * into lists of sector ranges, and transfers are then tested against those lists by first sector
 * and count. The parser tests cover accepted forms, numbered errors and the rule that a failed
 * parse changes nothing. The last test puts a map into an image disk and follows damaged writes
 * through to what is read back.
 */
#include "os/sim/devices/fault_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <limits>
#include <vector>

#include "os/sim/devices/image_disk.h"
#include "tests/support/temp_dir.h"

namespace {
// The highest 64-bit sector number, used to show that range arithmetic does not wrap.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Both ends are compared because ranges are inclusive: the single sector 5 is {5, 5}. The tests
// apply it element by element, so they assert equal list sizes first, or the indexing could run
// past the end.
bool operator==(const clLbaRange& a, const clLbaRange& b) { return a.first == b.first && a.last == b.last; }
using Ranges = std::vector<clLbaRange>;

TEST(FaultMapText, ParsesLbasRangesCommentsAndBlankLines) {
  struct Case {
    const char* text;
    Ranges ranges;
  };
  const Case cases[] = {
      {"", {}},
      {"5", {{5, 5}}},
      {"5\n", {{5, 5}}},
      {"  10 - 20   # the scratched band\r\n", {{10, 20}}},
      {"# header only\n\n\t\n7-7\n", {{7, 7}}},
      {"1\n2-3\n100-200", {{1, 1}, {2, 3}, {100, 200}}},
      {"0-18446744073709551615", {{0, kMax}}},
      {"42#no space before the comment", {{42, 42}}},
  };
  for (const Case& c : cases) {
    clFaultMap map;
    std::string error;
    ASSERT_TRUE(map.Parse(c.text, &error)) << c.text << ": " << error;
    ASSERT_EQ(map.unreadable.size(), c.ranges.size()) << c.text;
    for (std::size_t i = 0; i < c.ranges.size(); ++i) EXPECT_TRUE(map.unreadable[i] == c.ranges[i]) << c.text;
    EXPECT_TRUE(map.unwritable.empty());
  }
}

TEST(FaultMapText, RejectsMalformedLinesWithTheirNumber) {
  struct Case {
    const char* text;
    const char* errorStart;
  };
  const Case cases[] = {
      {"abc", "line 1: "},
      {"5-", "line 1: "},
      {"-5", "line 1: "},
      {"5 6", "line 1: "},
      {"5--6", "line 1: "},
      {"0x10", "line 1: "},
      {"+3", "line 1: "},
      {"1\n\n3-2\n", "line 3: FIRST is greater than LAST"},
      {"1\n2\n18446744073709551616", "line 3: "},  // one past 64 bits
      {"4\r\n5 # ok\r\n6;7", "line 3: "},
  };
  for (const Case& c : cases) {
    clFaultMap map;
    // A range present beforehand shows that failure leaves the map alone. In "1\n\n3-2\n" the
    // valid first line must not be added either, so ranges may be stored only once the whole text
    // has parsed.
    map.unreadable.push_back({9, 9});
    std::string error;
    EXPECT_FALSE(map.Parse(c.text, &error)) << c.text;
    // rfind with position 0 can match only at the start, so this is a prefix test and leaves the
    // rest of the message free.
    EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << c.text << " gave \"" << error << "\"";
    ASSERT_EQ(map.unreadable.size(), 1u) << "a failed parse leaves the map unchanged: " << c.text;
  }
  clFaultMap map;
  EXPECT_FALSE(map.Parse("x"));  // no error text wanted
}

TEST(FaultMapText, LoadsAFile) {
  kvtest::TempDir dir;
  const auto path = (dir / "faults.txt").string();
  std::ofstream(path) << "# bad sectors\n100\n200-209\n";
  clFaultMap map;
  std::string error;
  ASSERT_TRUE(map.LoadFile(path, &error)) << error;
  EXPECT_EQ(map.unreadable.size(), 2u);
  EXPECT_TRUE(map.ReadFails(205, 1));
  EXPECT_FALSE(map.LoadFile((dir / "missing.txt").string(), &error));
  EXPECT_EQ(error, "cannot read " + (dir / "missing.txt").string());
}

TEST(FaultMap, TransfersFailWhenTheyTouchARange) {
  clFaultMap map;
  map.unreadable.push_back({100, 109});
  map.unwritable.push_back({50, 50});
  EXPECT_TRUE(map.ReadFails(100, 1));
  EXPECT_TRUE(map.ReadFails(109, 1));
  // Eleven sectors from 90 end at 100, the first bad one. Ten end at 99 and pass.
  EXPECT_TRUE(map.ReadFails(90, 11));
  EXPECT_FALSE(map.ReadFails(90, 10));
  EXPECT_FALSE(map.ReadFails(110, 1000));
  EXPECT_FALSE(map.ReadFails(100, 0));
  EXPECT_FALSE(map.ReadFails(50, 1));  // only writes fail there
  EXPECT_TRUE(map.WriteFails(50, 1));
  EXPECT_FALSE(map.WriteFails(100, 1));
  // A huge count from a low LBA covers the range: no wrap-around.
  EXPECT_TRUE(map.ReadFails(3, kMax));
  // Adding 5 to the highest sector number would wrap to a small value and miss the range. The next
  // check is the reverse: a transfer running past the top must not count as touching sector 0.
  EXPECT_TRUE((clLbaRange{kMax - 1, kMax}.touches(kMax, 5)));
  EXPECT_FALSE((clLbaRange{0, 0}.touches(kMax, 2)));

  // The limit applies to the length alone: 9 sectors from 0 touch neither list and still fail,
  // while exactly 8 pass.
  map.maxTransferSectors = 8;
  EXPECT_FALSE(map.ReadFails(0, 8));
  EXPECT_TRUE(map.ReadFails(0, 9));
  EXPECT_TRUE(map.WriteFails(0, 9));
  map.maxTransferSectors = 0;
  // A removed disk fails every transfer tried here, though sector 0 is in neither list.
  map.removed = true;
  EXPECT_TRUE(map.ReadFails(0, 1));
  EXPECT_TRUE(map.WriteFails(0, 1));
}
}  // namespace

namespace {
TEST(FaultMapText, CorruptLinesGoToTheCorruptedRanges) {
  struct Case {
    const char* text;
    Ranges unreadable;
    Ranges corrupted;
  };
  // The keyword sends only its own line to the corrupted list, so the bare 3 after it is an
  // unreadable sector. Overlapping ranges are kept as written, neither merged nor dropped.
  const Case cases[] = {
      {"corrupt 5", {}, {{5, 5}}},
      {"  corrupt\t10 - 20 # a bad cable\n3", {{3, 3}}, {{10, 20}}},
      {"corrupt 0-18446744073709551615\ncorrupt 7", {}, {{0, kMax}, {7, 7}}},
  };
  for (const Case& c : cases) {
    clFaultMap map;
    std::string error;
    ASSERT_TRUE(map.Parse(c.text, &error)) << c.text << ": " << error;
    ASSERT_EQ(map.unreadable.size(), c.unreadable.size()) << c.text;
    for (std::size_t i = 0; i < c.unreadable.size(); ++i) EXPECT_TRUE(map.unreadable[i] == c.unreadable[i]) << c.text;
    ASSERT_EQ(map.corrupted.size(), c.corrupted.size()) << c.text;
    for (std::size_t i = 0; i < c.corrupted.size(); ++i) EXPECT_TRUE(map.corrupted[i] == c.corrupted[i]) << c.text;
  }
  for (const char* bad : {"corrupt", "corrupt12", "corrupt x", "corrupt 5-", "corrupt 6-5", "5 corrupt"}) {
    clFaultMap map;
    std::string error;
    EXPECT_FALSE(map.Parse(std::string("1\n") + bad, &error)) << bad;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << bad << " gave \"" << error << "\"";
    EXPECT_TRUE(map.unreadable.empty() && map.corrupted.empty()) << bad;
  }
}

// A corrupting write succeeds, leaves the caller's buffer alone and damages exactly the
// sectors of the map on the medium.
TEST(FaultMap, CorruptedWritesLandDamagedAndSucceed) {
  kvtest::TempDir dir;
  std::unique_ptr<clImageDisk> disk = clImageDisk::Create((dir.path() / "d.img").string(), 512, 16, 0);
  ASSERT_NE(disk, nullptr);
  // Faults() gives access to the disk's own map, so the parsed ranges affect the writes that
  // follow.
  ASSERT_TRUE(disk->Faults().Parse("corrupt 3-4\ncorrupt 9"));
  std::vector<std::uint8_t> data(8 * 512, 0x5A), back(8 * 512);
  ASSERT_TRUE(disk->Write(2, data.data(), 8));  // sectors 2..9
  EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == 0x5A; }));
  ASSERT_TRUE(disk->Read(2, back.data(), 8));
  for (std::uint64_t lba = 2; lba < 10; ++lba) {
    const bool damaged = lba == 3 || lba == 4 || lba == 9;
    const std::size_t at = (lba - 2) * 512;
    // Damage inverts the first byte of a sector, 0x5A becoming 0xA5, and leaves the other 511
    // alone. Sector 4, for instance, starts at byte 1024 of the buffer.
    EXPECT_EQ(back[at], damaged ? 0xA5 : 0x5A) << lba;
    EXPECT_TRUE(std::all_of(back.begin() + at + 1, back.begin() + at + 512, [](std::uint8_t b) { return b == 0x5A; }))
        << lba;
  }
  // Sectors 5 to 8 lie between the two damaged ranges; one more sector reaches 9.
  EXPECT_FALSE(disk->Faults().WriteCorrupts(5, 4));
  EXPECT_TRUE(disk->Faults().WriteCorrupts(5, 5));
}
}  // namespace
