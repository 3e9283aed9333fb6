// The mode-page walk and the commands that ask for mode data and configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/nt/nt_disk.h"
#include "devices/nt/nt_scsi.h"
#include "devices/scsi/scsi.h"
#include "devices/scsi/scsi_cdb.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
struct PageCase {
  const char* name;
  std::vector<std::uint8_t> area;
  std::uint8_t page;
  int offset;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ModePages : public ::testing::TestWithParam<PageCase> {};

TEST_P(ModePages, Found) { EXPECT_EQ(FindModePage(GetParam().area, GetParam().page), GetParam().offset); }

INSTANTIATE_TEST_SUITE_P(
    Areas, ModePages,
    ::testing::Values(PageCase{"First", {0x08, 0x02, 0, 0, 0x2A, 0x01, 0}, 0x08, 0},
                      PageCase{"Second", {0x08, 0x02, 0, 0, 0x2A, 0x01, 0}, 0x2A, 4},
                      PageCase{"SavableBitIgnored", {0x88, 0x00, 0xAA, 0x00}, 0x2A, 2},
                      PageCase{"Missing", {0x08, 0x02, 0, 0, 0x2A, 0x01, 0}, 0x1C, -1},
                      // A page length pointing past what arrived ends the walk there.
                      PageCase{"LengthPastTheEnd", {0x08, 0xF0, 0, 0, 0x2A, 0x01, 0}, 0x2A, -1},
                      PageCase{"HeaderCutInHalf", {0x08, 0x00, 0x2A}, 0x2A, -1},
                      PageCase{"Empty", {}, 0x08, -1}),
    [](const auto& info) { return std::string(info.param.name); });

class ModeSense : public devtest::SimDiskTest {};

TEST_F(ModeSense, CachingPageOfTheSimulatedDisk) {
  os::sim::SimDiskParams params = Params(1);
  params.writable = false;
  os::sim::SimDisk& disk = AddDisk(params, 64);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  clNtDiskScsi scsi(&nt);
  std::uint16_t length = 0;
  const std::uint8_t* six = scsi.ModeSense6(0x08, length);
  ASSERT_NE(six, nullptr);
  ASSERT_GE(length, 4);
  EXPECT_EQ(six[2] & 0x80, 0x80);  // write protected
  const std::span<const std::uint8_t> pages6(six + 4, length - 4);
  EXPECT_EQ(FindModePage(pages6, 0x08), 0);
  EXPECT_EQ(disk.scsiRequests.back().cdb, (std::vector<std::uint8_t>{0x1A, 0x00, 0x08, 0x00, 0xFF, 0x00}));

  const std::uint8_t* ten = scsi.ModeSense10(0x3F, length);
  ASSERT_NE(ten, nullptr);
  ASSERT_GE(length, 8);
  const std::span<const std::uint8_t> pages10(ten + 8, length - 8);
  EXPECT_EQ(FindModePage(pages10, 0x0A), 20);
  EXPECT_EQ(disk.scsiRequests.back().cdb,
            (std::vector<std::uint8_t>{0x5A, 0x00, 0x3F, 0, 0, 0, 0, 0x03, 0xFF, 0x00}));
}

TEST_F(ModeSense, GetConfigurationAsksAgainForTheWholeAnswer) {
  os::sim::SimDisk& disk = AddDisk(1, 64);
  disk.scsiHandler = [](os::sim::ScsiRequest& r) {
    if (r.cdb[0] != cdb::kGetConfiguration) return false;
    // 1500 bytes of feature data after the length field.
    r.answer.assign(1504, 0x11);
    r.answer[0] = 0;
    r.answer[1] = 0;
    r.answer[2] = 1500 >> 8;
    r.answer[3] = 1500 & 0xFF;
    return true;
  };
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  clNtDiskScsi scsi(&nt);
  std::uint16_t length = 0;
  ASSERT_NE(scsi.GetConfiguration(0x0010, length), nullptr);
  EXPECT_EQ(length, 1504);
  ASSERT_EQ(disk.scsiRequests.size(), 2u);
  EXPECT_EQ(disk.scsiRequests[0].cdb, (std::vector<std::uint8_t>{0x46, 0x02, 0x00, 0x10, 0, 0, 0, 0x04, 0x00, 0}));
  EXPECT_EQ(disk.scsiRequests[1].length, 1504u);
}

TEST_F(ModeSense, ReadTenReadsBlocks) {
  os::sim::SimDisk& disk = AddDisk(1, 64);
  std::vector<std::uint8_t> data(2 * 512, 0x6B);
  ASSERT_TRUE(disk.image->Write(5, data.data(), 2));
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  clNtDiskScsi scsi(&nt);
  std::vector<std::uint8_t> back(2 * 512);
  ASSERT_TRUE(scsi.Read10(5, 2, 512, back.data()));
  EXPECT_EQ(back, data);
  EXPECT_FALSE(scsi.Read10(63, 2, 512, back.data()));  // past the end: check condition
}
}  // namespace
