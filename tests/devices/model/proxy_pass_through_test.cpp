// SCSI commands of a disk reached through the proxy driver on 64-bit Windows: the 64-bit
// record goes first; a proxy that forwards our request takes only the 32-bit one, which
// the handle then keeps; a proxy that takes neither costs one try of each per handle.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "devices/nt/nt_disk.h"
#include "devices/nt/nt_scsi.h"
#include "devices/scsi/scsi_cdb.h"
#include "os/device_io.h"
#include "os/system_info.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
// The Length field of each pass-through record the disk was sent, from the index on.
std::vector<std::uint32_t> RecordSizes(const os::sim::SimDisk& disk, std::size_t from = 0) {
  std::vector<std::uint32_t> sizes;
  for (std::size_t i = from; i < disk.requests.size(); ++i) {
    const os::sim::ControlRecord& r = disk.requests[i];
    if (r.code == os::kIoctlScsiPassThrough && r.input.size() >= 2) sizes.push_back(r.input[0] | (r.input[1] << 8));
  }
  return sizes;
}

struct ProxyCase {
  const char* name;
  os::sim::ProxyPassThrough kind;
  bool answers;
  std::vector<std::uint32_t> firstCommand, laterCommand;  // records sent, in order
};
void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class ProxyPassThrough : public devtest::SimDiskTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(ProxyPassThrough, TheHandleKeepsTheRecordThatWorked) {
  const ProxyCase& c = GetParam();
  os::sim::TheMachine().nativeArchitecture = os::kProcessorArchitectureAmd64;
  os::sim::SetProxyPassThrough(c.kind);
  os::sim::SimDisk& disk = AddDisk(1, 4096);
  BecomeUser();
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  nt.openThroughProxy = true;
  clNtDiskScsi scsi(&nt);
  scsi.wideLayout = true;  // what the disk chooses through the proxy on 64-bit Windows

  std::uint32_t last = 0, block = 0;
  EXPECT_EQ(scsi.ReadCapacity10(last, block), c.answers);
  if (c.answers) {
    EXPECT_EQ(last, 4095u);
    EXPECT_EQ(block, 512u);
  } else {
    EXPECT_EQ(os::LastError(), os::kErrorInvalidParameter);
  }
  EXPECT_EQ(RecordSizes(disk), c.firstCommand);
  EXPECT_EQ(disk.scsiRequests.size(), c.answers ? 1u : 0u);

  const std::size_t before = disk.requests.size();
  EXPECT_EQ(scsi.TestUnitReady(), c.answers);
  EXPECT_EQ(RecordSizes(disk, before), c.laterCommand);
  // The layout the disk chose stays what a new handle starts from.
  EXPECT_TRUE(scsi.wideLayout);

  // A new handle finds out afresh.
  nt.CloseDevice();
  const std::size_t reopened = disk.requests.size();
  EXPECT_EQ(scsi.ReadCapacity10(last, block), c.answers);
  EXPECT_EQ(RecordSizes(disk, reopened), c.firstCommand);
  nt.CloseDevice();
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

const ProxyCase kProxies[] = {
    {"OwnRequest", os::sim::ProxyPassThrough::kOwnRequest, true, {56}, {56}},
    {"Forwarding", os::sim::ProxyPassThrough::kForwards, true, {56, 44}, {44}},
    {"Refusing", os::sim::ProxyPassThrough::kRefuses, false, {56, 44}, {56}},
};
INSTANTIATE_TEST_SUITE_P(Kinds, ProxyPassThrough, ::testing::ValuesIn(kProxies),
                         [](const auto& info) { return std::string(info.param.name); });

class DirectPassThrough : public devtest::SimDiskTest {};

// Only the proxy's refusal is a question of the record: on the disk's own handle, and for
// a command the device answered with CHECK CONDITION, nothing is tried again.
TEST_F(DirectPassThrough, NoOtherRecordIsTriedOffTheProxyOrAfterAnAnswer) {
  os::sim::SimDisk& disk = AddDisk(1, 4096);
  clNtDisk nt;
  nt.SetDevicePath(disk.DevicePath().c_str());
  clNtDiskScsi scsi(&nt);
  scsi.wideLayout = true;
  std::uint32_t last = 0, block = 0;
  EXPECT_FALSE(scsi.ReadCapacity10(last, block));
  EXPECT_EQ(RecordSizes(disk), (std::vector<std::uint32_t>{56}));
  nt.CloseDevice();

  os::sim::TheMachine().nativeArchitecture = os::kProcessorArchitectureAmd64;
  os::sim::SetProxyPassThrough(os::sim::ProxyPassThrough::kForwards);
  disk.failingOpcodes = {cdb::kReadCapacity10};
  BecomeUser();
  nt.openThroughProxy = true;
  const std::size_t before = disk.requests.size();
  EXPECT_FALSE(scsi.ReadCapacity10(last, block));  // refused record, then CHECK CONDITION
  EXPECT_FALSE(scsi.ReadCapacity10(last, block));  // CHECK CONDITION in the kept record
  EXPECT_EQ(RecordSizes(disk, before), (std::vector<std::uint32_t>{56, 44, 44}));
  nt.CloseDevice();
}
}  // namespace
