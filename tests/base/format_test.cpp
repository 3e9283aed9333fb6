#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/format.h"

namespace {
std::string Str(const char* text) { return text ? text : "<none>"; }
}  // namespace

TEST(FormatSize, PrintsBytesAndSinglePrecisionUnits) {
  const struct {
    std::uint64_t bytes;
    const char* want;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {1023, "1023"},
      {1024, "1.00K"},
      {1536, "1.50K"},
      {1048575, "1024.00K"},
      {1ull << 20, "1.00M"},
      {1ull << 30, "1.00G"},
      {1ull << 40, "1.00T"},
      {1ull << 60, "1048576.00T"},
      {(1ull << 63) - 1, "8388608.00T"},
      {1ull << 63, "9223372036854775808"},
      {~0ull, "18446744073709551615"},
      {500107862016ull, "465.76G"},
  };
  for (const auto& c : cases) EXPECT_EQ(Str(FormatSize(c.bytes)), c.want) << c.bytes;
}

TEST(FormatSize, PairKeepsTheFirstHalf) {
  EXPECT_EQ(Str(FormatSizePair(1536, 1ull << 30)), "1.50K / 1.00G");
  EXPECT_EQ(Str(FormatSizePair(0, 7)), "0 / 7");
}

TEST(FormatVersion, UsesTwoOrThreeGroups) {
  const struct {
    std::int32_t n;
    const char* want;
  } cases[] = {{150, "1.50"}, {5, "0.05"}, {9999, "99.99"}, {10000, "1.00.00"}, {10702, "1.07.02"}};
  for (const auto& c : cases) EXPECT_EQ(Str(FormatVersion(c.n)), c.want) << c.n;
}

TEST(FormatDuration, ClampsAndTruncates) {
  const struct {
    float seconds;
    const char* want;
  } cases[] = {{-5.0f, "00:00:00"}, {0.0f, "00:00:00"},    {0.99f, "00:00:00"},  {59.5f, "00:00:59"},
               {3725.9f, "01:02:05"}, {86399.0f, "23:59:59"}, {90000.0f, "24:00:00"}, {NAN, "00:00:00"},
               {INFINITY, "24:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(Str(FormatDuration(c.seconds)), c.want) << c.seconds;
}

TEST(FormatHexDump, UpperCaseDigitsEachFollowedBySpace) {
  const std::uint8_t bytes[] = {0x00, 0x9F, 0xA5, 0xFF};
  auto text = FormatHexDump(bytes, 4);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text.get(), "00 9F A5 FF ");
  EXPECT_EQ(FormatHexDump(bytes, 0), nullptr);
  EXPECT_EQ(FormatHexDump(bytes, -1), nullptr);
  EXPECT_EQ(FormatHexDump(nullptr, 4), nullptr);
}
