// The log file's restart area brought up to the last record of its buffer page, and logs
// whose layout does not allow it left exactly as they were.
#include <gtest/gtest.h>

#include <functional>

#include "engine/ntfs/ntfs_log_file.h"
#include "engine/ntfs/ntfs_result.h"
#include "tests/engine/ntfs/ntfs_builder.h"

namespace {

using namespace kvtest::ntfsb;

// Larger than the current LSNs the tests give a restart area, except where one is set equal to it,
// so the area normally counts as behind this record.
constexpr std::uint64_t kLast = 0x1234;  // record at (0x1234 * 8) & 0xFFF = 0x1A0
constexpr std::size_t kRecordAt = 0x1A0;

struct Log {
  // Five pages of 0x1000 bytes: two restart pages, two buffer pages at 0x2000 and 0x3000, and one
  // more that must come through a patch untouched.
  Bytes bytes = Bytes(0x5000, 0);
  // Both offsets are read from the bytes on each call, so they follow whatever a test has written
  // there. As built, Area(0x1000) is 0x1030 and Client(0x1000) is 0x1060.
  std::size_t Area(std::size_t page) const { return page + Get(bytes, page + 0x18, 2); }
  std::size_t Client(std::size_t page) const { return Area(page) + Get(bytes, Area(page) + 0x16, 2); }

  Log(std::uint64_t current0, std::uint64_t current1) {
    for (std::size_t page : {std::size_t{0}, std::size_t{0x1000}}) {
      std::memcpy(bytes.data() + page, "RSTR", 4);
      Put(bytes, page + 4, 0x1E, 2);  // sequence array of 9 entries, up to the area
      Put(bytes, page + 6, 9, 2);
      Put(bytes, page + 0x18, 0x30, 2);
      Put(bytes, Area(page) + 0x16, 0x30, 2);
      Put(bytes, Area(page) + 0x20, 0x11, 4);
      // Adding the page makes the two client records differ, so a value taken from the wrong
      // restart page shows up in the checks.
      Put(bytes, Client(page), 0x40 + page, 8);  // oldest LSN
      Put(bytes, Client(page) + 8, 0x90 + page, 8);  // client restart LSN
    }
    Put(bytes, Area(0), current0, 8);
    Put(bytes, Area(0x1000), current1, 8);
    std::memcpy(bytes.data() + 0x2000, "RCRD", 4);
    Put(bytes, 0x2000 + 0x20, kLast, 8);
    // The length 0x58 differs from the 0x11 stored in both restart areas, so the test can see it
    // being carried over.
    Put(bytes, 0x2000 + kRecordAt + 0x18, 0x58, 4);
    // The filled range ends before the record at 0x21A0 and gives the page content for the copy
    // check. The 0x99 at 0x3100 stands where this page has 0, so the two buffer pages differ until
    // one is copied.
    for (std::size_t i = 0x2100; i < 0x2180; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    std::memcpy(bytes.data() + 0x3000, "RCRD", 4);
    bytes[0x3100] = 0x99;
  }
};

TEST(NtfsLogFileRestart, PatchesTheRestartAreaWithTheLargerCurrentLsn) {
  struct Case {
    std::uint64_t current0, current1;
    std::size_t patched, kept;
  };
  // The third case is a tie, and the second restart page is the one expected to be patched.
  const Case cases[] = {{100, 120, 0x1000, 0}, {130, 120, 0, 0x1000}, {100, 100, 0x1000, 0}};
  for (const Case& c : cases) {
    Log log(c.current0, c.current1);
    const Log before = log;
    ASSERT_EQ(PatchLogFileRestart(log.bytes), NTFS_OK);
    EXPECT_TRUE(std::equal(log.bytes.begin() + 0x2000, log.bytes.begin() + 0x3000, log.bytes.begin() + 0x3000));
    EXPECT_EQ(Get(log.bytes, log.Area(c.patched), 8), kLast);
    EXPECT_EQ(Get(log.bytes, log.Area(c.patched) + 0x20, 4), 0x58u);
    // The client's former restart LSN moves into its oldest LSN before the restart LSN becomes
    // kLast. For page 0x1000 the pair goes from 0x1040, 0x1090 to 0x1090, 0x1234.
    EXPECT_EQ(Get(log.bytes, log.Client(c.patched), 8), 0x90u + c.patched);
    EXPECT_EQ(Get(log.bytes, log.Client(c.patched) + 8, 8), kLast);
    EXPECT_TRUE(std::equal(log.bytes.begin() + c.kept, log.bytes.begin() + c.kept + 0x1000,
                           before.bytes.begin() + c.kept));
    EXPECT_TRUE(std::equal(log.bytes.begin() + 0x4000, log.bytes.end(), before.bytes.begin() + 0x4000));
  }
}

TEST(NtfsLogFileRestart, ACurrentRestartAreaIsLeftAndOnlyTheBufferPageCopied) {
  Log log(100, kLast);
  const Log before = log;
  ASSERT_EQ(PatchLogFileRestart(log.bytes), NTFS_OK);
  // Covers the source page as well as both restart pages, which fixes the direction of the copy:
  // 0x2000 onto 0x3000.
  EXPECT_TRUE(std::equal(log.bytes.begin(), log.bytes.begin() + 0x3000, before.bytes.begin()));
  EXPECT_TRUE(std::equal(log.bytes.begin() + 0x2000, log.bytes.begin() + 0x3000, log.bytes.begin() + 0x3000));
}

TEST(NtfsLogFileRestart, LogsWhoseOffsetsLeaveTheirPagesAreLeftUnpatched) {
  struct Case {
    const char* what;
    std::function<void(Log&)> mutate;
  };
  // Most entries damage page 0x1000, the one chosen with LSNs 100 and 120, but a bad offset in
  // page 0 must also be refused. Slots are the last two bytes of each 512: an area at 0x1F8 has
  // its 8-byte LSN running over 0x1FE, and a client offset of 0x1C8 lands there too, as 0x30 +
  // 0x1C8 = 0x1F8. Nine entries from 0x28 end at 0x3A, beyond the area's start at 0x30.
  const Case cases[] = {
      {"empty log (all 0xFF)", [](Log& l) { std::fill(l.bytes.begin(), l.bytes.end(), 0xFF); }},
      {"shorter than four pages", [](Log& l) { l.bytes.resize(0x3FFF); }},
      {"restart area past its page", [](Log& l) { Put(l.bytes, 0x1000 + 0x18, 0xFF0, 2); }},
      {"first restart area past its page", [](Log& l) { Put(l.bytes, 0x18, 0xFFE0, 2); }},
      {"client array past its page", [](Log& l) { Put(l.bytes, l.Area(0x1000) + 0x16, 0xFF0, 2); }},
      {"restart area on an update-sequence slot", [](Log& l) { Put(l.bytes, 0x1000 + 0x18, 0x1F8, 2); }},
      {"client record on an update-sequence slot", [](Log& l) { Put(l.bytes, l.Area(0x1000) + 0x16, 0x1C8, 2); }},
      {"restart area over the page's area offset", [](Log& l) { Put(l.bytes, 0x1000 + 0x18, 0x10, 2); }},
      {"restart area inside the page's sequence array",
       [](Log& l) { Put(l.bytes, 0x1000 + 4, 0x28, 2); Put(l.bytes, 0x1000 + 6, 9, 2); }},
      {"client record over the restart area", [](Log& l) { Put(l.bytes, l.Area(0x1000) + 0x16, 0x18, 2); }},
      {"log record header past the page", [](Log& l) { Put(l.bytes, 0x2020, 0x1FF, 8); }},  // at 0xFF8
  };
  for (const Case& c : cases) {
    Log log(100, 120);
    c.mutate(log);
    // Taken after the damage, so the comparison shows that a refused log is not even partly
    // written.
    const Bytes before = log.bytes;
    EXPECT_EQ(PatchLogFileRestart(log.bytes), NTFS_INVALID) << c.what;
    EXPECT_EQ(log.bytes, before) << c.what;
  }
}

}  // namespace
