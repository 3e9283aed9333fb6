// What the main controller holds of the device layer: the timer component it refreshes
// with, and the map with the dock list, driven as the controller drives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/system/window_timer.h"
#include "devices/dock/kestovar_device_map.h"
#include "tests/devices/map/map_fixture.h"

namespace {
TEST(WindowTimer, TicksOnlyWhileEnabledWithAHandler) {
  os::sim::ResetMachine();
  std::vector<std::uint64_t> ticks;
  {
    clWindowTimer timer(100);
    EXPECT_FALSE(timer.Enabled());
    os::sim::AdvanceTime(300);
    EXPECT_EQ(os::sim::WindowCount(), 0u);  // a disabled timer has no window yet
    ASSERT_TRUE(timer.SetEnabled(true));
    os::sim::AdvanceTime(300);  // no handler: no timer
    EXPECT_EQ(os::sim::TimerCount(), 0u);
    timer.SetHandler([&] { ticks.push_back(os::sim::MessageClock()); });  // armed at 600
    os::sim::AdvanceTime(250);
    timer.SetInterval(200);  // re-armed at 850
    os::sim::AdvanceTime(450);
    timer.SetEnabled(false);
    os::sim::AdvanceTime(500);
    // A handler that stops its own timer, as the controller's refresh tick does.
    timer.SetHandler([&] {
      ticks.push_back(os::sim::MessageClock());
      timer.SetEnabled(false);
    });
    timer.SetEnabled(true);  // at 1800
    os::sim::AdvanceTime(1000);
  }
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{700, 800, 1050, 1250, 2000}));
  EXPECT_EQ(os::sim::WindowCount(), 0u);
  EXPECT_EQ(os::sim::TimerCount(), 0u);
}

class clRecordingHost : public clDockListHost {
public:
  void AttachVolume(clDevice* volume) override { calls.push_back("attach " + volume->devicePath); }
  void DetachVolume(clDevice* volume) override { calls.push_back("detach " + volume->devicePath); }
  std::vector<std::string> calls;
};

class DeviceMapGlue : public maptest::MapTest {};

TEST_F(DeviceMapGlue, TheControllersRefreshTickCarriesVolumesToTheDockList) {
  clRecordingHost host;
  hardware.Plug("VOL C:");
  auto glue = std::make_unique<clKestovarDeviceMap>(&host, std::make_unique<maptest::clTestLists>(&hardware,
                                                                                                   maptest::ListChoice{}));
  EXPECT_EQ(glue->WindowHandle(), 0u);
  EXPECT_EQ(glue->NextMessageNumber(), 0u);
  ASSERT_TRUE(glue->Start());
  EXPECT_NE(glue->WindowHandle(), 0u);
  EXPECT_EQ(glue->NextMessageNumber(), os::kWmUser + 1);
  EXPECT_EQ(glue->DockList()->disks, glue->Map()->diskList);
  EXPECT_FALSE(glue->RefreshTimer()->Enabled());
  EXPECT_EQ(glue->RefreshTimer()->Interval(), 100u);
  // Until the events are set the devices found at the start wait.
  EXPECT_TRUE(host.calls.empty());

  clKestovarDeviceList* docks = glue->DockList();
  glue->SetDeviceEvents([docks](clDevice* d) { docks->OnDiskArrival(d); },
                        [docks](clDevice* d) { docks->OnDiskRemoval(d); });
  clWindowTimer* timer = glue->RefreshTimer();
  int refreshTicks = 0;
  timer->SetHandler([&] {
    ++refreshTicks;
    timer->SetEnabled(false);
    glue->Process();
    timer->SetEnabled(true);
  });
  timer->SetEnabled(true);
  os::sim::AdvanceTime(100);
  EXPECT_EQ(host.calls, std::vector<std::string>{"attach VOL C:"});

  os::sim::BroadcastDeviceChange(os::kDbtDeviceArrival, os::sim::VolumeRecord(1u << 4, 0));
  os::sim::AdvanceTime(100);
  hardware.Unplug("VOL C:");
  os::sim::BroadcastDeviceChange(os::kDbtDevNodesChanged);
  os::sim::AdvanceTime(1100);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"attach VOL C:", "attach VOL E:", "detach VOL C:"}));
  EXPECT_EQ(refreshTicks, 13);

  glue.reset();
  EXPECT_EQ(os::sim::WindowCount(), 0u);
  EXPECT_EQ(os::sim::TimerCount(), 0u);
}
}  // namespace
