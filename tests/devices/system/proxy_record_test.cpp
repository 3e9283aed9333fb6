// A user's clone dock on 64-bit Windows, whose bays the program reaches through the proxy
// driver: whichever pass-through record the installed proxy lets through, the bridge
// chip's commands arrive and the dock is recognised; a proxy that takes none leaves it
// unrecognised.
#include <gtest/gtest.h>

#include <string>

#include "os/device_io.h"
#include "os/system_info.h"
#include "tests/devices/system/system_fixture.h"

namespace {
struct RecordCase {
  const char* name;
  os::sim::ProxyPassThrough kind;
  bool recognised;
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class ProxyRecord : public systest::SystemTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(ProxyRecord, TheDockIsRecognisedThroughEitherKindOfProxy) {
  const RecordCase& c = GetParam();
  os::sim::TheMachine().nativeArchitecture = os::kProcessorArchitectureAmd64;
  os::sim::SetProxyPassThrough(c.kind);
  systest::SimDock dock = PlugDock(2, 2, 0, 0);
  BecomeUser();
  ASSERT_NO_FATAL_FAILURE(StartDevices());
  os::sim::AdvanceTime(100);
  clKestovarDeviceList* docks = glue->DockList();
  ASSERT_EQ(docks->DockCount(), c.recognised ? 1 : 0);
  if (c.recognised) {
    EXPECT_EQ(docks->FirstDock()->MemberCount(), 2);
  }
  for (os::sim::SimDisk* bay : dock.bays) {
    std::size_t viaProxy = 0, refused = 0;
    for (const os::sim::ControlRecord& r : bay->requests) {
      if (r.code != os::kIoctlScsiPassThrough) continue;
      viaProxy += r.viaProxy;
      refused += !r.ok;
    }
    EXPECT_GT(viaProxy, 0u) << bay->params.deviceNumber;
    // The forwarding proxy refuses the first record once per handle, never more often.
    if (c.kind == os::sim::ProxyPassThrough::kOwnRequest) {
      EXPECT_EQ(refused, 0u);
    } else if (c.kind == os::sim::ProxyPassThrough::kForwards) {
      EXPECT_GT(refused, 0u);
      EXPECT_LE(refused, bay->opens);
    }
    if (c.recognised) {
      EXPECT_FALSE(bay->scsiRequests.empty()) << bay->params.deviceNumber;
    }
  }
}

const RecordCase kCases[] = {
    {"OwnRequest", os::sim::ProxyPassThrough::kOwnRequest, true},
    {"Forwarding", os::sim::ProxyPassThrough::kForwards, true},
    {"Refusing", os::sim::ProxyPassThrough::kRefuses, false},
};
INSTANTIATE_TEST_SUITE_P(Kinds, ProxyRecord, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
