// The bridge chip is told apart by its INQUIRY tag, then by its chip-info text, then by
// a register; a bridge calling itself "CBM" is never a dock.
#include <gtest/gtest.h>

#include "devices/dock/kestovar_chip.h"
#include "tests/devices/dock/dock_fixture.h"

namespace {
using os::sim::SimBridgeParams;

// Builds a 12-byte answer with two fixed leading bytes and text at offsets 4 and 8. Text is cut at
// four characters and padded with zeros, so "339" at offset 8 is followed by a zero byte while
// "3393" fills the field.
std::vector<std::uint8_t> Info(const std::string& at4, const std::string& at8) {
  std::vector<std::uint8_t> info{0xF4, 0xE7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (std::size_t i = 0; i < at4.size() && i < 4; ++i) info[4 + i] = static_cast<std::uint8_t>(at4[i]);
  for (std::size_t i = 0; i < at8.size() && i < 4; ++i) info[8 + i] = static_cast<std::uint8_t>(at8[i]);
  return info;
}

// An absent revision differs from a short one: nullopt sets no register value, while a one-byte
// vector sets an incomplete one. An expected code of 0 means no chip was recognised.
struct Case {
  const char* name;
  std::string tag;
  std::vector<std::uint8_t> info;
  std::optional<std::vector<std::uint8_t>> revision;
  std::string vendor;
  std::uint16_t expected;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  const std::pair<const char*, std::uint16_t> tags[] = {
      {"j335", 0x2335}, {"j336", 0x2336}, {"j337", 0x2337}, {"j338", 0x2338}, {"j339", 0x2339},
      {"j329", 0x2329}, {"j352", 0x2352}, {"j353", 0x2353}, {"j355", 0x2355}, {"j356", 0x2356},
      {"j509", 0x2509}, {"j519", 0x2519}, {"j539", 0x2539}, {"j551", 0x2551}};
  // With no chip-info text the tag alone decides, and it doubles as the test's name.
  for (const auto& [tag, code] : tags) c.push_back({tag, tag, {}, std::nullopt, "", code});
  // A j335 tag can be refined by the text at offset 8: "352" turns it into 0x2352, while unknown
  // text such as "777" leaves 0x2335.
  c.push_back({"j335_info_j335", "j335", Info("", "j335"), std::nullopt, "", 0x2335});
  c.push_back({"j335_info_3393", "j335", Info("", "3393"), std::nullopt, "", 0x3393});
  c.push_back({"j335_info_339", "j335", Info("", "339"), std::nullopt, "", 0x2339});
  c.push_back({"j335_info_352", "j335", Info("", "352"), std::nullopt, "", 0x2352});
  c.push_back({"j335_info_other", "j335", Info("", "777"), std::nullopt, "", 0x2335});
  c.push_back({"j336_info_ignored", "j336", Info("", "352"), std::nullopt, "", 0x2336});
  c.push_back({"j339_info_352", "j339", Info("", "352"), std::nullopt, "", 0x2352});
  // Unlike j335, a j339 tag with unknown text gives no chip, although the same tag with no text
  // gives 0x2339.
  c.push_back({"j339_info_other", "j339", Info("", "777"), std::nullopt, "", 0});
  // Without a known tag, the text at offset 4 decides.
  c.push_back({"untagged_info_336", "", Info("#6", ""), std::nullopt, "", 0x2336});
  c.push_back({"untagged_info_353", "", Info("5:", ""), std::nullopt, "", 0x2353});
  c.push_back({"untagged_info_353S", "", Info("#S", ""), std::nullopt, "", 0x2353});
  c.push_back({"unknown_tag_info_353", "j999", Info("#S", ""), std::nullopt, "", 0x2353});
  c.push_back({"register_b5", "", {}, std::vector<std::uint8_t>{0xB5, 0}, "", 0x2338});
  c.push_back({"register_b4", "", {}, std::vector<std::uint8_t>{0xB4, 0}, "", 0});
  // The first byte matches the accepted 0xB5 case, but a one-byte answer is too short to count.
  c.push_back({"register_short", "", {}, std::vector<std::uint8_t>{0xB5}, "", 0});
  c.push_back({"nothing_answers", "", {}, std::nullopt, "", 0});
  // The same text gives 0x2336 without the vendor name. In the next case a known tag still wins
  // over that name.
  c.push_back({"cbm_untagged", "", Info("#6", ""), std::vector<std::uint8_t>{0xFF, 0}, "CBM", 0});
  c.push_back({"cbm_tagged", "j551", {}, std::nullopt, "CBM", 0x2551});
  return c;
}

class ChipIdentification : public docktest::DockTest, public ::testing::WithParamInterface<Case> {};

// No USB device is involved, so the answer rests on the SCSI replies alone.
TEST_P(ChipIdentification, GivesTheChipCode) {
  const Case& c = GetParam();
  SimBridgeParams params;
  params.inquiryTag = c.tag;
  params.chipInfo = c.info;
  params.revisionRegister = c.revision;
  params.inquiryVendor = c.vendor;
  os::sim::SimDisk& sim = AddBayDisk(nullptr, 1);
  auto bridge = os::sim::AttachSimBridge(params, sim, nullptr);
  clNtDisk* disk = ProgramDisk(1, nullptr);
  ASSERT_TRUE(disk && disk->GetScsi());
  EXPECT_EQ(IdentifyChip(*disk->GetScsi()), c.expected);
  if (c.vendor == "CBM" && c.tag.empty()) {
    // Nothing is asked of a bridge that said what it is.
    for (const auto& r : sim.scsiRequests) EXPECT_EQ(r.cdb[0], 0x12);
  }
}

// Case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Tags, ChipIdentification, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

class ChipInquiry : public docktest::DockTest {};

// Opcode 0x12 is INQUIRY, the first thing identification depends on; its failure must give 0.
TEST_F(ChipInquiry, FailedInquiryIsNoChip) {
  os::sim::SimDisk& sim = AddBayDisk(nullptr, 1);
  sim.failingOpcodes.insert(0x12);
  clNtDisk* disk = ProgramDisk(1, nullptr);
  ASSERT_TRUE(disk && disk->GetScsi());
  EXPECT_EQ(IdentifyChip(*disk->GetScsi()), 0);
}
}  // namespace
