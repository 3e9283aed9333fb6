// The IDENTIFY DEVICE check, the two request records, and the identification a disk
// makes when it is probed.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "devices/scsi/ata.h"
#include "devices/nt/nt_ata.h"
#include "devices/nt/nt_disk.h"
#include "os/device_io.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
using Block = std::vector<std::uint8_t>;

void PutAscii(Block& b, std::size_t at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text)); }

Block GoodBlock() {
  Block b(512, 0);
  b[0] = 0x40;
  PutAscii(b, 20, "  KV0123456789ABCDEF");  // serial, words 10-19
  PutAscii(b, 46, "1.02A   ");              // firmware, words 23-26
  PutAscii(b, 54, "KESTOVAR TEST DISK zz                   ");  // model, words 27-46
  b[120] = 0xFF;  // outside the text fields anything goes
  return b;
}

Block WithChecksum(Block b) {
  b[510] = 0xA5;
  b[511] = 0;
  const unsigned sum = std::accumulate(b.begin(), b.end(), 0u);
  b[511] = static_cast<std::uint8_t>(256 - sum % 256);
  return b;
}

struct IdentifyCase {
  const char* name;
  Block block;
  bool valid;
};
void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

std::vector<IdentifyCase> Cases() {
  std::vector<IdentifyCase> c;
  c.push_back({"AllZero", Block(512, 0), true});
  c.push_back({"PrintableFields", GoodBlock(), true});
  Block tilde = GoodBlock();
  tilde[60] = 0x7E;  // "~" in the model
  c.push_back({"TildeInModel", tilde, false});
  Block control = GoodBlock();
  control[25] = 0x1F;
  c.push_back({"ControlInSerial", control, false});
  Block brace = GoodBlock();
  brace[50] = '{';  // 123, one past the range
  c.push_back({"BraceInFirmware", brace, false});
  Block lastModel = GoodBlock();
  lastModel[93] = 0x80;
  c.push_back({"HighByteAtModelEnd", lastModel, false});
  Block afterModel = GoodBlock();
  afterModel[94] = 0x80;
  c.push_back({"HighByteAfterModel", afterModel, true});
  c.push_back({"SignatureWithChecksum", WithChecksum(GoodBlock()), true});
  Block badSum = WithChecksum(GoodBlock());
  badSum[511] ^= 1;
  c.push_back({"SignatureWithWrongChecksum", badSum, false});
  Block noSignature = GoodBlock();
  noSignature[511] = 0x33;  // no signature at 510: no checksum to hold
  c.push_back({"ChecksumByteWithoutSignature", noSignature, true});
  c.push_back({"ShortBlock", Block(511, 0), false});
  return c;
}

class IdentifyCheck : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(IdentifyCheck, Verdict) { EXPECT_EQ(IsValidIdentifyBlock(GetParam().block), GetParam().valid); }

INSTANTIATE_TEST_SUITE_P(Blocks, IdentifyCheck, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

Block Hex(const std::string& text) {
  Block bytes;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
  return bytes;
}

// The fixed part of SENDCMDINPARAMS (32 bytes) with cBufferSize IDENTIFY_BUFFER_SIZE.
TEST(IdentifyRequests, SmartRecordForDriveTwo) {
  EXPECT_EQ(BuildSmartIdentifyRequest(2), Hex("00 02 00 00 00 00 00 00 00 A0 EC 00 02 00 00 00"
                                              " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
}

TEST(IdentifyRequests, MiniportRecordForPathOne) {
  // Length: the SENDCMDOUTPARAMS header (16) and the block.
  EXPECT_EQ(BuildMiniportIdentifyRequest(1), Hex("1C 00 00 00 53 43 53 49 44 49 53 4B E8 03 00 00"
                                                 " 01 05 1B 00 00 00 00 00 10 02 00 00"
                                                 " 00 02 00 00 00 00 00 00 00 A0 EC 00 01 00 00 00"
                                                 " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
}

// An ATA object whose answers the test scripts.
class ScriptedAta : public clAta {
public:
  bool Identify(std::uint8_t* buffer) override {
    if (calls >= answers.size()) return false;
    const Block& b = answers[calls++];
    if (b.empty()) return false;
    std::memcpy(buffer, b.data(), 512);
    return true;
  }
  std::vector<Block> answers;
  std::size_t calls = 0;
};

TEST(Identification, ThreeAttemptsAndTheFirstValidBlockIsKept) {
  Block bad = GoodBlock();
  bad[60] = 0x7E;
  ScriptedAta ata;
  ata.answers = {{}, bad, GoodBlock()};
  EXPECT_TRUE(ata.IdentifyDrive());
  EXPECT_EQ(ata.calls, 3u);
  EXPECT_EQ(ata.identify, GoodBlock());

  ScriptedAta failing;
  failing.answers = {bad, bad, bad, GoodBlock()};
  EXPECT_FALSE(failing.IdentifyDrive());
  EXPECT_EQ(failing.calls, 3u);
  EXPECT_TRUE(failing.identify.empty());
}

class ProbeIdentification : public devtest::SimDiskTest {
protected:
  std::size_t Requests(const os::sim::SimDisk& disk, std::uint32_t code) {
    std::size_t n = 0;
    for (const auto& r : disk.requests) n += r.code == code;
    return n;
  }
};

TEST_F(ProbeIdentification, AtaDiskIdentifiesThroughSmartWithItsDeviceNumber) {
  os::sim::SimDiskParams params = Params(3);
  params.busType = os::sim::kBusTypeAta;
  params.identify = WithChecksum(GoodBlock());
  os::sim::SimDisk& disk = AddDisk(params, 1024);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.Probe();
  EXPECT_EQ(nt.busKind, BusKind::Ata);
  ASSERT_NE(nt.GetAta(), nullptr);
  EXPECT_EQ(nt.GetAta()->identify, params.identify);
  EXPECT_EQ(Requests(disk, os::kSmartRcvDriveData), 1u);
  EXPECT_EQ(Requests(disk, os::kIoctlScsiMiniport), 0u);
}

TEST_F(ProbeIdentification, ScsiDiskIdentifiesThroughTheMiniportWithItsPathId) {
  os::sim::SimDiskParams params = Params(4);
  params.busType = os::sim::kBusTypeScsi;
  params.pathId = 2;
  params.identify = GoodBlock();
  os::sim::SimDisk& disk = AddDisk(params, 1024);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.Probe();
  EXPECT_EQ(nt.busKind, BusKind::Scsi);
  ASSERT_NE(nt.GetAta(), nullptr);
  EXPECT_EQ(nt.GetAta()->identify, params.identify);
  EXPECT_EQ(Requests(disk, os::kIoctlScsiMiniport), 1u);
}

TEST_F(ProbeIdentification, AFailingIdentificationRemovesTheAtaObject) {
  os::sim::SimDiskParams params = Params(3);
  params.busType = os::sim::kBusTypeAtapi;
  params.identify = GoodBlock();
  params.identify[60] = 0x7E;
  os::sim::SimDisk& disk = AddDisk(params, 1024);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.Probe();
  EXPECT_EQ(nt.busKind, BusKind::Ata);
  EXPECT_EQ(nt.GetAta(), nullptr);
  EXPECT_EQ(Requests(disk, os::kSmartRcvDriveData), kIdentifyAttempts);
}

TEST_F(ProbeIdentification, UsbAndSataDisksHaveNoAtaObject) {
  for (std::uint32_t bus : {os::sim::kBusTypeUsb, os::sim::kBusTypeSata}) {
    os::sim::SimDiskParams params = Params(static_cast<int>(bus));
    params.busType = bus;
    params.identify = GoodBlock();
    os::sim::SimDisk& disk = AddDisk(params, 1024);
    clNtDisk nt;
    nt.SetDevicePath(disk.DevicePath().c_str());
    nt.Probe();
    EXPECT_EQ(nt.busKind, bus == os::sim::kBusTypeUsb ? BusKind::Usb : BusKind::Unknown);
    EXPECT_EQ(nt.GetAta(), nullptr);
    EXPECT_EQ(Requests(disk, os::kSmartRcvDriveData) + Requests(disk, os::kIoctlScsiMiniport), 0u);
  }
}
}  // namespace
