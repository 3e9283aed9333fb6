// The map's hidden window: device messages and resume ask for a refresh, which comes at
// the tenth 100 ms tick after the last of them; ticks without one run the idle work; the
// window's messages reach the hook first; private message numbers count up from WM_USER.
#include <gtest/gtest.h>

#include <vector>

#include "base/byte_order.h"
#include "devices/map/device_notification.h"
#include "os/device_broadcast.h"
#include "tests/devices/map/map_fixture.h"

namespace {
using maptest::clScriptedList;
using maptest::MapTest;

class MapRefresh : public MapTest {
protected:
  // The clock times at which the HID list was refreshed during the next ms.
  std::vector<std::uint64_t> RefreshTimesOver(std::uint32_t ms) {
    std::vector<std::uint64_t> times;
    clScriptedList* hid = Scripted(DeviceKind::Hid);
    for (std::uint32_t t = 0; t < ms; t += 10) {
      const int before = hid->checks;
      os::sim::AdvanceTime(10);
      if (hid->checks != before) times.push_back(os::sim::MessageClock());
    }
    return times;
  }
};

TEST_F(MapRefresh, ABurstOfMessagesRefreshesTheListsOnceASecondAfterTheLast) {
  const std::vector<std::uint8_t> arrival = os::sim::InterfaceRecord(kGuidDevInterfaceHid, "\\\\?\\hid#vid_1&pid_2#0");
  struct Case {
    const char* what;
    std::vector<std::uint32_t> after;  // ms after the previous message (the first: after start)
    std::uint64_t refreshAt;
  };
  // The timer ticks at 100, 200, ... after the start.
  const Case cases[] = {
      {"one message on a tick", {100}, 1100},
      {"one message between ticks", {150}, 1100},
      {"three messages", {50, 300, 400}, 1700},
      {"a late message restarts the count", {100, 950}, 2000},
  };
  for (const Case& c : cases) {
    os::sim::ResetMachine();
    StartMap();
    clScriptedList* hid = Scripted(DeviceKind::Hid);
    const int startChecks = hid->checks;
    EXPECT_EQ(startChecks, 1) << c.what;  // the start refreshes once
    std::vector<std::uint64_t> refreshes;
    for (std::uint32_t after : c.after) {
      const std::vector<std::uint64_t> early = RefreshTimesOver(after);
      refreshes.insert(refreshes.end(), early.begin(), early.end());
      os::sim::BroadcastDeviceChange(os::kDbtDeviceArrival, arrival);
      EXPECT_TRUE(map->Messages()->refreshPending) << c.what;
      EXPECT_EQ(map->Messages()->tickCount, 0) << c.what;
    }
    const std::vector<std::uint64_t> later = RefreshTimesOver(3000);
    refreshes.insert(refreshes.end(), later.begin(), later.end());
    EXPECT_EQ(refreshes, std::vector<std::uint64_t>{c.refreshAt}) << c.what;
    EXPECT_FALSE(map->Messages()->refreshPending);
    map.reset();
  }
}

TEST_F(MapRefresh, WhichMessagesAskForARefresh) {
  struct Case {
    const char* what;
    std::uint32_t message;
    os::WParam wParam;
    std::vector<std::uint8_t> record;
    bool refresh;
  };
  std::vector<std::uint8_t> lying = os::sim::DevNodeRecord(0x55);
  put32(lying, os::dbt::kSize, 4096);
  const Case cases[] = {
      {"devnodes changed", os::kWmDeviceChange, os::kDbtDevNodesChanged, {}, true},
      {"arrival of a handle", os::kWmDeviceChange, os::kDbtDeviceArrival, os::sim::HandleRecord(3), true},
      {"removal with a lying record", os::kWmDeviceChange, os::kDbtDeviceRemoveComplete, lying, true},
      {"removal without a record", os::kWmDeviceChange, os::kDbtDeviceRemoveComplete, {}, true},
      {"query failed", os::kWmDeviceChange, os::kDbtDeviceQueryRemoveFailed, os::sim::DevNodeRecord(1), false},
      {"resume from suspend", os::kWmPowerBroadcast, os::kPbtApmResumeSuspend, {}, true},
      {"automatic resume", os::kWmPowerBroadcast, os::kPbtApmResumeAutomatic, {}, false},
      {"suspend", os::kWmPowerBroadcast, os::kPbtApmSuspend, {}, false},
  };
  for (const Case& c : cases) {
    os::sim::ResetMachine();
    StartMap();
    clScriptedList* hid = Scripted(DeviceKind::Hid);
    const int before = hid->checks;
    if (c.message == os::kWmDeviceChange)
      os::sim::BroadcastDeviceChange(c.wParam, c.record);
    else
      os::sim::BroadcastPower(c.wParam);
    os::sim::AdvanceTime(1100);
    EXPECT_EQ(hid->checks - before, c.refresh ? 1 : 0) << c.what;
    map.reset();
  }
}

TEST_F(MapRefresh, TicksWithoutARefreshRunTheIdleWorkWithTheTimerStopped) {
  StartMap();
  struct clHealthDevice : clDevice {
    void UpdateHealth() override {
      ++updates;
      // The timer is stopped while the idle work runs: waiting here lets no tick in.
      os::sim::AdvanceTime(250);
    }
    int updates = 0;
  };
  auto* device = new clHealthDevice();
  clScriptedList* optical = Scripted(DeviceKind::Optical);
  optical->AppendChild(device);
  device->owner = optical;
  device->removed = false;
  os::sim::AdvanceTime(1000);
  // Ticks at 100, then 100 ms after each 250 ms idle pass: 450, 800.
  EXPECT_EQ(device->updates, 3);
  EXPECT_EQ(os::sim::TimerCount(), 1u);
}

TEST_F(MapRefresh, TheHookSeesEveryMessageAndNumbersCountFromUserMessages) {
  StartMap();
  std::vector<std::uint32_t> hooked;
  map->OnWindowMessage = [&](os::WindowMessage& m) {
    hooked.push_back(m.message);
    if (m.message == os::kWmUser + 7) {
      m.result = 99;
      m.handled = true;
    }
  };
  TclWinMessage* messages = map->Messages();
  EXPECT_EQ(messages->NextMessageNumber(), os::kWmUser + 1);
  EXPECT_EQ(messages->NextMessageNumber(), os::kWmUser + 2);
  EXPECT_EQ(messages->messageNumber, 1026u);
  const os::Handle window = messages->GetHandle();
  EXPECT_EQ(os::SendWindowMessage(window, os::kWmUser + 7, 0, 0), 99);
  os::PostWindowMessage(window, os::kWmUser + 1, 0, 0);
  os::sim::BroadcastDeviceChange(os::kDbtDevNodesChanged);
  os::sim::BroadcastPower(os::kPbtApmSuspend);
  os::sim::AdvanceTime(500);  // the map's own ticks are not offered
  // Broadcasts are sent, so they come before the posted message.
  EXPECT_EQ(hooked, (std::vector<std::uint32_t>{os::kWmUser + 7, os::kWmDeviceChange, os::kWmPowerBroadcast,
                                               os::kWmUser + 1}));
  // A device query goes ahead unless the hook refuses it.
  EXPECT_TRUE(os::sim::BroadcastDeviceChange(os::kDbtDeviceQueryRemove, os::sim::DevNodeRecord(9)));
  map->OnWindowMessage = [](os::WindowMessage& m) {
    if (m.message != os::kWmDeviceChange || m.wParam != os::kDbtDeviceQueryRemove) return;
    m.result = 0x424D5144;  // BROADCAST_QUERY_DENY
    m.handled = true;
  };
  EXPECT_FALSE(os::sim::BroadcastDeviceChange(os::kDbtDeviceQueryRemove, os::sim::DevNodeRecord(9)));
}
}  // namespace
