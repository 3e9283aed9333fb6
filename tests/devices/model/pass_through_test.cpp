// SCSI pass-through: the request records byte for byte in both layouts, and the shared
// request buffer, against the simulated machine's disks.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "devices/nt/nt_disk.h"
#include "devices/nt/nt_scsi.h"
#include "devices/scsi/pass_through.h"
#include "devices/scsi/scsi_cdb.h"
#include "os/device_io.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
std::vector<std::uint8_t> Hex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  return bytes;
}

struct GoldenCase {
  const char* name;
  bool wide;
  clScsiTarget target;
  std::vector<std::uint8_t> cdb;
  bool dataIn;
  std::uint32_t length;
  const char* header;  // the whole header area
};
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

const GoldenCase kGolden[] = {
    {"ReadCapacityNarrow", false, {1, 2, 3}, {0x25, 0x60, 0, 0, 0, 0, 0, 0, 0, 0}, true, 8,
     "2C 00 00 01 02 03 0A 18 01 00 00 00 08 00 00 00"
     " 0A 00 00 00 50 00 00 00 30 00 00 00 25 60 00 00"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"ReadCapacityWide", true, {1, 2, 3}, {0x25, 0x60, 0, 0, 0, 0, 0, 0, 0, 0}, true, 8,
     "38 00 00 01 02 03 0A 18 01 00 00 00 08 00 00 00"
     " 0A 00 00 00 00 00 00 00 58 00 00 00 00 00 00 00"
     " 38 00 00 00 25 60 00 00 00 00 00 00 00 00 00 00"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
     " 00 00 00 00 00 00 00 00"},
    {"InquiryNarrow", false, {0, 0, 0}, {0x12, 0, 0, 0x00, 0x24, 0}, true, 36,
     "2C 00 00 00 00 00 06 18 01 00 00 00 24 00 00 00"
     " 0A 00 00 00 50 00 00 00 30 00 00 00 12 00 00 00"
     " 24 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"VendorWriteWide", true, {0, 4, 0}, {0xDF, 0x10, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0x5A}, false, 512,
     "38 00 00 00 04 00 0C 18 00 00 00 00 00 02 00 00"
     " 0A 00 00 00 00 00 00 00 58 00 00 00 00 00 00 00"
     " 38 00 00 00 DF 10 00 00 00 00 00 00 02 00 00 5A"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
     " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
     " 00 00 00 00 00 00 00 00"},
};

class PassThroughGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(PassThroughGolden, HeaderAreaMatches) {
  const GoldenCase& c = GetParam();
  std::vector<std::uint8_t> area(PassThroughHeaderArea(c.wide), 0xCC);  // stale bytes must go
  ASSERT_TRUE(BuildPassThroughHeader(area, c.wide, c.target, c.cdb, c.dataIn, c.length));
  EXPECT_EQ(area, Hex(c.header));
}

INSTANTIATE_TEST_SUITE_P(Layouts, PassThroughGolden, ::testing::ValuesIn(kGolden),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PassThroughHeader, RefusesAShortAreaAndBadCdbs) {
  std::vector<std::uint8_t> area(80);
  const std::vector<std::uint8_t> cdb(10, 0);
  EXPECT_FALSE(BuildPassThroughHeader(area, true, {}, cdb, true, 8));  // 88 needed
  EXPECT_FALSE(BuildPassThroughHeader(area, false, {}, {}, true, 8));
  EXPECT_FALSE(BuildPassThroughHeader(area, false, {}, std::vector<std::uint8_t>(17, 0), true, 8));
  EXPECT_TRUE(BuildPassThroughHeader(area, false, {}, std::vector<std::uint8_t>(16, 0), true, 8));
}

class PassThroughOnSimDisk : public devtest::SimDiskTest {};

// The last pass-through request the disk received, whole.
std::vector<std::uint8_t> LastRequest(const os::sim::SimDisk& disk) {
  for (auto it = disk.requests.rbegin(); it != disk.requests.rend(); ++it)
    if (it->code == os::kIoctlScsiPassThrough) return it->input;
  return {};
}

TEST_P(PassThroughGolden, SentRequestMatchesOnTheSimulatedDisk) {
  const GoldenCase& c = GetParam();
  os::sim::ResetMachine();
  kvtest::TempDir dir;
  os::sim::SimDiskParams params;
  params.interfacePath = devtest::InterfacePathFor(1);
  params.pathId = c.target.pathId;
  params.targetId = c.target.targetId;
  params.lun = c.target.lun;
  os::sim::SimDisk& disk =
      os::sim::AddSimDisk(params, clImageDisk::Create((dir / "d.img").string(), 512, 64, 1));
  disk.scsiHandler = [](os::sim::ScsiRequest& r) {
    r.answer.assign(r.length, 0x5A);
    return r.cdb[0] == 0xDF || r.cdb[0] == 0x25 || r.cdb[0] == 0x12;
  };
  // The 64-bit record is what the proxy on 64-bit Windows takes; the 32-bit one the disk's own handle.
  os::sim::TheMachine().nativeArchitecture = c.wide ? os::kProcessorArchitectureAmd64 : os::kProcessorArchitectureIntel;
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.openThroughProxy = c.wide;
  clNtDiskScsi scsi(&nt);
  scsi.wideLayout = c.wide;
  scsi.pathId = c.target.pathId;
  scsi.targetId = c.target.targetId;
  scsi.lun = c.target.lun;
  std::vector<std::uint8_t> data(c.length, 0x3C);
  std::uint32_t length = c.length;
  const bool ok = c.dataIn ? scsi.ExecuteIn(c.cdb.data(), static_cast<std::uint32_t>(c.cdb.size()), data.data(), length)
                           : scsi.ExecuteOut(c.cdb.data(), static_cast<std::uint32_t>(c.cdb.size()), data.data(), length);
  ASSERT_TRUE(ok);
  const std::vector<std::uint8_t> sent = LastRequest(disk);
  const std::vector<std::uint8_t> header = Hex(c.header);
  ASSERT_EQ(sent.size(), header.size() + c.length);
  EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + header.size()), header);
  if (c.dataIn) {
    EXPECT_EQ(data, std::vector<std::uint8_t>(c.length, 0x5A));
  } else {
    ASSERT_EQ(disk.scsiRequests.back().dataOut, data);
  }
  nt.CloseDevice();
  os::sim::ResetMachine();
}

TEST_F(PassThroughOnSimDisk, TheWrongLayoutIsRefusedBySystem) {
  os::sim::SimDisk& disk = AddDisk(1);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  clNtDiskScsi scsi(&nt);
  std::uint32_t last = 0, block = 0;
  scsi.wideLayout = true;  // a direct handle takes the 32-bit record
  EXPECT_FALSE(scsi.ReadCapacity10(last, block));
  scsi.wideLayout = false;
  ASSERT_TRUE(scsi.ReadCapacity10(last, block));
  EXPECT_EQ(last, 2047u);
  EXPECT_EQ(block, 512u);
}

TEST_F(PassThroughOnSimDisk, ZeroLengthDataInStillSendsTheCdb) {
  os::sim::SimDisk& disk = AddDisk(1);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  clNtDiskScsi scsi(&nt);
  const std::uint8_t tur[6] = {};
  std::uint32_t length = 0;
  EXPECT_TRUE(scsi.ExecuteIn(tur, sizeof tur, nullptr, length));
  ASSERT_EQ(disk.scsiRequests.size(), 1u);
  EXPECT_EQ(disk.scsiRequests[0].cdb, std::vector<std::uint8_t>(6, 0));
  EXPECT_TRUE(scsi.TestUnitReady());
}

TEST_F(PassThroughOnSimDisk, CheckConditionIsAFailureAndNoRequestWithoutHandleOrCdb) {
  os::sim::SimDisk& disk = AddDisk(1);
  disk.failingOpcodes = {cdb::kReadCapacity10};
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  clNtDiskScsi scsi(&nt);
  std::uint32_t last = 0, block = 0;
  EXPECT_FALSE(scsi.ReadCapacity10(last, block));
  EXPECT_EQ(disk.scsiRequests.size(), 1u);
  std::uint32_t length = 8;
  std::uint8_t buffer[8];
  EXPECT_FALSE(scsi.ExecuteIn(nullptr, 10, buffer, length));
  clNtDiskScsi unbound(nullptr);
  EXPECT_FALSE(unbound.ReadCapacity10(last, block));
  EXPECT_EQ(disk.scsiRequests.size(), 1u);
}

TEST_F(PassThroughOnSimDisk, SharedBufferGrowsToTheLargestRequestAndIsReused) {
  os::sim::SimDisk& disk = AddDisk(1, 64);
  disk.scsiHandler = [](os::sim::ScsiRequest& r) {
    if (r.cdb[0] != 0xC0) return false;
    r.answer.assign(r.length, 0xA7);
    return true;
  };
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  clNtDiskScsi scsi(&nt);
  const std::uint8_t vendorRead[10] = {0xC0};
  std::uint32_t length = 16;
  std::vector<std::uint8_t> small(16);
  ASSERT_TRUE(scsi.ExecuteIn(vendorRead, 10, small.data(), length));
  const std::size_t first = PassThroughBufferCapacity();
  EXPECT_GE(first, kPassThroughMinData);
  std::vector<std::uint8_t> big(5000);
  length = 5000;
  ASSERT_TRUE(scsi.ExecuteIn(vendorRead, 10, big.data(), length));
  EXPECT_EQ(length, 5000u);
  EXPECT_EQ(big, std::vector<std::uint8_t>(5000, 0xA7));
  const std::size_t grown = PassThroughBufferCapacity();
  EXPECT_GE(grown, 5000u);
  length = 16;
  ASSERT_TRUE(scsi.ExecuteIn(vendorRead, 10, small.data(), length));
  EXPECT_EQ(PassThroughBufferCapacity(), grown);  // never shrinks
  EXPECT_EQ(disk.scsiRequests.back().length, 16u);
}

TEST_F(PassThroughOnSimDisk, ANestedRequestFailsAtOnce) {
  os::sim::SimDisk& disk = AddDisk(1);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  clNtDiskScsi scsi(&nt);
  bool inner = true;
  int calls = 0;
  disk.scsiHandler = [&](os::sim::ScsiRequest& r) {
    if (++calls == 1) {
      // As if message processing inside the request started another one.
      std::uint32_t last = 0, block = 0;
      inner = scsi.ReadCapacity10(last, block);
    }
    return false;
  };
  std::uint32_t last = 0, block = 0;
  EXPECT_TRUE(scsi.ReadCapacity10(last, block));
  EXPECT_FALSE(inner);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(scsi.ReadCapacity10(last, block));  // the flag is cleared again
}

TEST_F(PassThroughOnSimDisk, MovedCountNeverExceedsTheAsked) {
  os::sim::SimDisk& disk = AddDisk(1);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  clNtDiskScsi scsi(&nt);
  std::uint16_t length = 0;
  const std::uint8_t* inquiry = scsi.Inquiry(36, length);
  ASSERT_NE(inquiry, nullptr);
  EXPECT_EQ(length, 36);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(inquiry) + 8, 8), "Kestovar");
  inquiry = scsi.Inquiry(8, length);
  ASSERT_NE(inquiry, nullptr);
  EXPECT_EQ(length, 8);
}
}  // namespace
