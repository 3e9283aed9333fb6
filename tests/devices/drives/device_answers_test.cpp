// The answers of optical drives and volumes, as untrusted bytes: well-formed ones are
// read, truncated or inconsistent ones are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devices/nt/optical_answers.h"
#include "devices/nt/volume_answers.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

struct PageCase {
  const char* name;
  Bytes answer;
  int cdbSize;
  Bytes page;  // expected; empty = not found
};

class CapabilitiesPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(CapabilitiesPageTest, FindsThePageAfterTheHeader) {
  const PageCase& c = GetParam();
  EXPECT_EQ(FindCapabilitiesPage(c.answer, c.cdbSize), c.page);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CapabilitiesPageTest,
    ::testing::Values(
        PageCase{"Six", {9, 0, 0, 0, 0x2A, 2, 0xAB, 0xCD}, 6, {0x2A, 2, 0xAB, 0xCD}},
        PageCase{"SixBehindBlockDescriptor", {15, 0, 0, 2, 0x2A, 0x2A, 0x2A, 1, 0x77}, 6, {0x2A, 1, 0x77}},
        PageCase{"TenAfterOtherPage", {0, 14, 0, 0, 0, 0, 0, 0, 0x05, 1, 0, 0xAA, 1, 9}, 10, {0xAA, 1, 9}},
        PageCase{"TenBehindBlockDescriptor", {0, 0, 0, 0, 0, 0, 0, 2, 0x2A, 0x2A, 0x2A, 0}, 10, {0x2A, 0}},
        PageCase{"DescriptorLengthPastTheEnd", {9, 0, 0, 200, 0x2A, 2, 1, 2}, 6, {}},
        PageCase{"HeaderCut", {9, 0, 0}, 6, {}},
        PageCase{"NoSuchPage", {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0, 0}, 10, {}},
        PageCase{"UnknownSize", {9, 0, 0, 0, 0x2A, 2, 0xAB, 0xCD}, 12, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProfileCase {
  const char* name;
  Bytes answer;
  bool ok;
  std::uint16_t current;
  std::uint32_t count;
};

class ProfileListTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileListTest, KeepsOnlyProfilesThatArrived) {
  const ProfileCase& c = GetParam();
  clProfileList list;
  EXPECT_EQ(ReadProfileList(c.answer, list), c.ok);
  if (c.answer.size() >= 12) {
    EXPECT_EQ(list.currentProfile, c.current);
  }
  EXPECT_EQ(list.count, c.count);
  if (c.ok) {
    EXPECT_EQ(list.descriptors, Bytes(c.answer.begin() + 12, c.answer.begin() + 12 + c.answer[11]));
  } else {
    EXPECT_TRUE(list.descriptors.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ProfileListTest,
    ::testing::Values(
        ProfileCase{"Two", {0, 0, 0, 16, 0, 0, 0, 0x10, 0, 0, 3, 8, 0, 0x10, 1, 0, 0, 0x08, 0, 0}, true, 0x10, 2},
        ProfileCase{"PartDescriptorCountsDown", {0, 0, 0, 16, 0, 0, 0, 0x08, 0, 0, 3, 6, 0, 0x08, 1, 0, 0, 2}, true, 8,
                    1},
        ProfileCase{"LengthPastTheEnd", {0, 0, 0, 16, 0, 0, 0, 0x10, 0, 0, 3, 8, 0, 0x10, 1, 0}, false, 0x10, 0},
        ProfileCase{"NotFeatureZero", {0, 0, 0, 16, 0, 0, 0, 0x10, 0, 1, 3, 4, 0, 0x10, 1, 0}, false, 0x10, 0},
        ProfileCase{"NoProfiles", {0, 0, 0, 8, 0, 0, 0, 0x10, 0, 0, 3, 0}, false, 0x10, 0},
        ProfileCase{"HeaderCut", {0, 0, 0, 16, 0, 0, 0}, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
  const char* name;
  Bytes answer;
  std::optional<std::string> expected;
};

class MountdevNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(MountdevNameTest, ReadsOnlyWholeAsciiNames) { EXPECT_EQ(ReadMountdevName(GetParam().answer), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Answers, MountdevNameTest,
                         ::testing::Values(NameCase{"Whole", {6, 0, '\\', 0, 'D', 0, '1', 0}, "\\D1"},
                                           NameCase{"LongerThanArrived", {8, 0, '\\', 0, 'D', 0, '1', 0}, std::nullopt},
                                           NameCase{"OddLength", {3, 0, 'A', 0, 'B', 0}, std::nullopt},
                                           NameCase{"Empty", {0, 0}, std::nullopt},
                                           NameCase{"NotAscii", {2, 0, 0xE9, 0x00}, std::nullopt},
                                           NameCase{"Cut", {6}, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

Bytes ExtentAnswer(std::uint32_t announced, const std::vector<clDiskExtent>& extents, std::size_t cut = 0) {
  Bytes b(8 + 24 * extents.size(), 0);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(announced >> (8 * i));
  for (std::size_t e = 0; e < extents.size(); ++e) {
    std::uint8_t* p = b.data() + 8 + 24 * e;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(extents[e].diskNumber >> (8 * i));
    for (int i = 0; i < 8; ++i) p[8 + i] = static_cast<std::uint8_t>(extents[e].startingOffset >> (8 * i));
    for (int i = 0; i < 8; ++i) p[16 + i] = static_cast<std::uint8_t>(extents[e].length >> (8 * i));
  }
  b.resize(b.size() - cut);
  return b;
}

TEST(DiskExtentsTest, ReadsTheExtentsThatArrivedWhole) {
  const std::vector<clDiskExtent> two = {{3, 1 << 20, 5 << 20}, {4, 0, 7 << 20}};
  const struct {
    const char* name;
    Bytes answer;
    std::size_t expected;
  } cases[] = {{"Both", ExtentAnswer(2, two), 2},
               {"SecondCut", ExtentAnswer(2, two, 1), 1},
               {"FewerAnnounced", ExtentAnswer(1, two), 1},
               {"NoneAnnounced", ExtentAnswer(0, two), 0},
               {"AbsurdCount", ExtentAnswer(kMaxDiskExtents + 1, two), 0},
               {"HeaderCut", Bytes{2, 0, 0}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<clDiskExtent> got = ReadDiskExtents(c.answer);
    ASSERT_EQ(got.size(), c.expected);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].diskNumber, two[i].diskNumber);
      EXPECT_EQ(got[i].startingOffset, two[i].startingOffset);
      EXPECT_EQ(got[i].length, two[i].length);
    }
  }
  EXPECT_EQ(AnnouncedExtentCount(ExtentAnswer(2, {}, 0)), 2u);
}
}  // namespace
