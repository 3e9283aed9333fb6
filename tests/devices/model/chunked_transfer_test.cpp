// Sector transfers of a physical disk on the simulated machine: one request for the whole
// count, halving while the system is short of resources, one retry of a read on a fresh
// handle, three retries of a write after a pause each, and short transfers taken as the
// failures they are.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "devices/scsi/chunked_transfer.h"
#include "devices/nt/nt_disk.h"
#include "os/device_io.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
using os::sim::TransferFault;

constexpr std::uint64_t kLba = 100;
constexpr std::uint32_t kCount = 64;
constexpr std::uint32_t kSector = 512;

struct Call {
  std::uint32_t sectors;
  bool ok;
  bool operator==(const Call&) const = default;
};

void PrintTo(const Call& c, std::ostream* os) { *os << c.sectors << (c.ok ? "" : "F"); }

TransferFault Error(std::uint32_t e) { return TransferFault{TransferFault::kError, e, 0}; }
TransferFault Short(std::uint32_t bytes) { return TransferFault{TransferFault::kShort, 0, bytes}; }
TransferFault Exception() { return TransferFault{TransferFault::kException, 0, 0}; }

struct TransferCase {
  const char* name;
  bool write;
  std::function<void(os::sim::SimDisk&)> setup;
  std::vector<Call> calls;
  bool result;
  std::vector<std::uint32_t> pauses;
  std::uint32_t opens;  // handles opened for the request
};
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

std::vector<Call> Halving(std::initializer_list<std::uint32_t> failed, std::uint32_t piece, std::uint32_t pieces) {
  std::vector<Call> calls;
  for (std::uint32_t f : failed) calls.push_back({f, false});
  for (std::uint32_t i = 0; i < pieces; ++i) calls.push_back({piece, true});
  return calls;
}

std::vector<TransferCase> Cases() {
  const auto none = [](os::sim::SimDisk&) {};
  const auto script = [](std::vector<TransferFault> faults) {
    return [faults](os::sim::SimDisk& d) { d.transferScript.assign(faults.begin(), faults.end()); };
  };
  const auto limit = [](std::uint32_t sectors) {
    return [sectors](os::sim::SimDisk& d) { d.image->Faults().maxTransferSectors = sectors; };
  };
  const TransferFault res = Error(os::kErrorNoSystemResources);
  std::vector<TransferCase> c = {
      {"ReadWhole", false, none, {{64, true}}, true, {}, 1},
      {"ReadHalvesUntilItFits", false, limit(20), Halving({64, 32}, 16, 4), true, {}, 1},
      {"ReadHalvesDownToSingleSectors", false, limit(1), Halving({64, 32, 16, 8, 4, 2}, 1, 64), true, {}, 1},
      {"ReadHalvedOnceKeepsTheHalf", false, script({res}), {{64, false}, {32, true}, {32, true}}, true, {}, 1},
      {"ReadRetriedOnAFreshHandle", false, script({Error(os::kErrorCrc)}), {{64, false}, {64, true}}, true, {}, 2},
      {"ReadFailsTwice", false, script({Error(os::kErrorCrc), Error(os::kErrorCrc)}), {{64, false}, {64, false}},
       false, {}, 2},
      {"ReadShortIsAFailure", false, script({Short(512)}), {{64, true}, {64, true}}, true, {}, 2},
      {"ReadShortTwiceFails", false, script({Short(32768 - 512), Short(0)}), {{64, true}, {64, true}}, false, {}, 2},
      {"ReadExceptionIsAFailure", false, script({Exception()}), {{64, false}, {64, true}}, true, {}, 2},
      {"ReadUnreadableSector", false, [](os::sim::SimDisk& d) { d.image->Faults().unreadable.push_back({130, 130}); },
       {{64, false}, {64, false}}, false, {}, 2},
      {"ReadOutOfResourcesToTheEnd", false, script(std::vector<TransferFault>(14, res)),
       Halving({64, 32, 16, 8, 4, 2, 1, 64, 32, 16, 8, 4, 2, 1}, 0, 0), false, {}, 2},
      {"ReadHalvedPieceFailsThenRetried", false, script({res, TransferFault{TransferFault::kShort, 0, 32 * 512},
                                                         Error(os::kErrorCrc)}),
       {{64, false}, {32, true}, {32, false}, {64, true}}, true, {}, 2},
      {"WriteWhole", true, none, {{64, true}}, true, {}, 1},
      {"WriteRetriedAfterAPause", true, script({Error(os::kErrorIoDevice)}), {{64, false}, {64, true}}, true, {1500}, 2},
      {"WriteFailsAfterFourAttempts", true,
       [](os::sim::SimDisk& d) { d.image->Faults().unwritable.push_back({kLba + 63, kLba + 63}); },
       {{64, false}, {64, false}, {64, false}, {64, false}}, false, {1500, 1500, 1500}, 4},
      {"WriteShortIsRetried", true, script({Short(4096)}), {{64, true}, {64, true}}, true, {1500}, 2},
      {"WriteHalvesWithoutPause", true, script({res}), {{64, false}, {32, true}, {32, true}}, true, {}, 1},
      {"WriteExceptionIsRetried", true, script({Exception(), Exception()}), {{64, false}, {64, false}, {64, true}},
       true, {1500, 1500}, 3},
  };
  return c;
}

void Pattern(std::vector<std::uint8_t>& b, std::uint64_t firstLba) {
  for (std::size_t i = 0; i + 8 <= b.size(); i += 8) put64(b, i, ((firstLba + i / kSector) << 16) | (i % kSector));
}

class ChunkedTransfers : public devtest::SimDiskTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(ChunkedTransfers, CallsResultAndPauses) {
  const TransferCase& c = GetParam();
  os::sim::SimDisk& disk = AddDisk(1, 1024);
  std::vector<std::uint8_t> stored(std::size_t{kCount} * kSector);
  Pattern(stored, kLba);
  ASSERT_TRUE(disk.image->Write(kLba, stored.data(), kCount));
  devtest::RecordingWait wait;
  clNtDisk nt;
  nt.retryWait = &wait;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.Probe();
  ASSERT_EQ(nt.GetSectorSize(), kSector);
  c.setup(disk);
  disk.transfers.clear();
  const std::uint32_t opensBefore = disk.opens;

  std::vector<std::uint8_t> buffer(stored.size(), 0);
  if (c.write) {
    Pattern(buffer, 5000);
    EXPECT_EQ(nt.WriteSectors(kLba, 0, buffer.data(), kCount), c.result);
  } else {
    EXPECT_EQ(nt.ReadSectors(kLba, 0, buffer.data(), kCount), c.result);
  }
  std::vector<Call> calls;
  for (const auto& t : disk.transfers) {
    EXPECT_EQ(t.write, c.write);
    calls.push_back({t.bytes / kSector, t.ok});
  }
  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(wait.pauses, c.pauses);
  EXPECT_EQ(disk.opens - opensBefore, c.opens);
  if (c.result) {
    // The pieces landed where they belong.
    std::vector<std::uint8_t> now(stored.size());
    disk.image->Faults() = clFaultMap{};
    ASSERT_TRUE(disk.image->Read(kLba, now.data(), kCount));
    EXPECT_EQ(now, c.write ? buffer : stored);
    if (!c.write) {
      EXPECT_EQ(buffer, stored);
    }
  }
  // Transfers keep their handle for the next one.
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 1u);
  nt.CloseDevice();
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Faults, ChunkedTransfers, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

class SectorCalls : public devtest::SimDiskTest {};

TEST_F(SectorCalls, ZeroSectorsSucceedWithoutASystemCall) {
  os::sim::SimDisk& disk = AddDisk(1, 64);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  const std::size_t requests = disk.requests.size();
  EXPECT_TRUE(nt.ReadSectors(0, 0, nullptr, 0));
  EXPECT_TRUE(nt.WriteSectors(0, 0, nullptr, 0));
  EXPECT_TRUE(disk.transfers.empty());
  EXPECT_EQ(disk.requests.size(), requests);
  EXPECT_EQ(disk.opens, 0u);
  EXPECT_TRUE(ChunkedTransfer(os::kInvalidHandle, false, 0, 512, nullptr, 0));
}

TEST_F(SectorCalls, TheGenericStorageOperationsAreTheDisks) {
  os::sim::SimDisk& disk = AddDisk(1, 64);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.Probe();
  clStorage& storage = nt;
  EXPECT_EQ(storage.GetSectorSize(), kSector);
  EXPECT_EQ(storage.GetSectorCount(), 64u);
  std::vector<std::uint8_t> sector(kSector, 0x21);
  ASSERT_TRUE(storage.WriteSectors(9, 0, sector.data(), 1));
  std::vector<std::uint8_t> back(kSector);
  ASSERT_TRUE(storage.ReadSectors(9, 0, back.data(), 1));
  EXPECT_EQ(back, sector);
  storage.CloseDevice();
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

TEST_F(SectorCalls, TheOffsetTravelsInSixtyFourBits) {
  os::sim::SimDisk& disk = AddDisk(1, (std::uint64_t{1} << 32) + 16);  // sparse
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.Probe();
  std::vector<std::uint8_t> sector(kSector, 0x42);
  const std::uint64_t lba = (std::uint64_t{1} << 32) + 3;
  ASSERT_TRUE(nt.Write(lba, sector.data(), 1));
  ASSERT_EQ(disk.transfers.size(), 1u);
  EXPECT_EQ(disk.transfers[0].offset, lba * kSector);
  std::vector<std::uint8_t> back(kSector);
  ASSERT_TRUE(disk.image->Read(lba, back.data(), 1));
  EXPECT_EQ(back, sector);
  ASSERT_TRUE(disk.image->Read(3, back.data(), 1));
  EXPECT_EQ(back, std::vector<std::uint8_t>(kSector, 0));
  nt.CloseDevice();
}

TEST_F(SectorCalls, FillWritesPiecesOfSixtyFour) {
  os::sim::SimDisk& disk = AddDisk(1, 1024);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.Probe();
  ASSERT_TRUE(nt.FillSectors(10, 100, 0xE5));
  ASSERT_EQ(disk.transfers.size(), 2u);
  EXPECT_EQ(disk.transfers[0].bytes, 64 * kSector);
  EXPECT_EQ(disk.transfers[1].bytes, 36 * kSector);
  EXPECT_EQ(disk.transfers[1].offset, 74 * kSector);
  std::vector<std::uint8_t> back(100 * kSector);
  ASSERT_TRUE(disk.image->Read(10, back.data(), 100));
  EXPECT_EQ(back, std::vector<std::uint8_t>(back.size(), 0xE5));
  EXPECT_FALSE(nt.FillSectors(10, 0, 0));
  nt.CloseDevice();
}
}  // namespace
