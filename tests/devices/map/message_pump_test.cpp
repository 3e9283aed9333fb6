// The simulated message queue: each window gets its own messages, sent ones at once and
// posted ones in order, timers fire once per interval as the clock moves, and the loop
// ends at WM_QUIT.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "os/sim/sim_machine.h"
#include "os/sim/sim_windows.h"
#include "os/ticks.h"
#include "os/window.h"

namespace {
struct Seen {
  std::uint64_t at;
  std::uint32_t message;
  os::WParam wParam;
};

class clRecordingWindow : public os::clWindowProcedure {
public:
  void HandleWindowMessage(os::WindowMessage& message) override {
    seen.push_back({os::sim::MessageClock(), message.message, message.wParam});
    if (message.message == os::kWmUser + 5) {
      message.result = 77;
      message.handled = true;
    }
    if (onMessage) onMessage(message);
  }
  std::vector<Seen> seen;
  std::function<void(os::WindowMessage&)> onMessage;
};

class MessagePump : public ::testing::Test {
protected:
  void SetUp() override { os::sim::ResetMachine(); }
  void TearDown() override { os::sim::ResetMachine(); }
};

TEST_F(MessagePump, PostedAndSentMessagesReachTheirOwnWindow) {
  clRecordingWindow a, b;
  const os::Handle wa = os::CreateHiddenWindow(&a);
  const os::Handle wb = os::CreateHiddenWindow(&b);
  ASSERT_NE(wa, 0u);
  ASSERT_NE(wb, 0u);
  ASSERT_NE(wa, wb);
  EXPECT_TRUE(os::PostWindowMessage(wa, os::kWmUser + 1, 1, 0));
  EXPECT_TRUE(os::PostWindowMessage(wb, os::kWmUser + 2, 2, 0));
  EXPECT_TRUE(os::PostWindowMessage(wa, os::kWmUser + 3, 3, 0));
  EXPECT_TRUE(a.seen.empty());  // posted: not before the loop takes them
  EXPECT_EQ(os::SendWindowMessage(wb, os::kWmUser + 5, 5, 0), 77);  // sent: at once, with its result
  ASSERT_EQ(b.seen.size(), 1u);
  os::ProcessPendingMessages();
  ASSERT_EQ(a.seen.size(), 2u);
  EXPECT_EQ(a.seen[0].wParam, 1u);
  EXPECT_EQ(a.seen[1].wParam, 3u);
  ASSERT_EQ(b.seen.size(), 2u);
  EXPECT_EQ(b.seen[1].message, os::kWmUser + 2);
  EXPECT_EQ(os::sim::QueuedMessageCount(), 0u);

  // A destroyed window takes its queued messages and timers with it.
  os::PostWindowMessage(wb, os::kWmUser + 4, 0, 0);
  os::SetTimer(wb, 9, 50);
  EXPECT_TRUE(os::DestroyWindow(wb));
  EXPECT_EQ(b.seen.back().message, os::kWmDestroy);
  EXPECT_EQ(os::sim::QueuedMessageCount(), 0u);
  EXPECT_EQ(os::sim::TimerCount(), 0u);
  EXPECT_FALSE(os::PostWindowMessage(wb, os::kWmUser, 0, 0));
  EXPECT_EQ(os::SendWindowMessage(wb, os::kWmUser + 5, 0, 0), 0);
  EXPECT_FALSE(os::DestroyWindow(wb));
  os::DestroyWindow(wa);
  EXPECT_EQ(os::sim::WindowCount(), 0u);
}

TEST_F(MessagePump, TimersFireOncePerIntervalAsTheClockMoves) {
  struct Case {
    std::uint32_t interval;
    std::uint32_t advance;
    std::vector<std::uint64_t> ticks;
  };
  const Case cases[] = {
      {100, 99, {}},
      {100, 100, {100}},
      {100, 350, {100, 200, 300}},
      {250, 1000, {250, 500, 750, 1000}},
      {1, 35, {10, 20, 30}},  // raised to the system's minimum of 10 ms
  };
  for (const Case& c : cases) {
    os::sim::ResetMachine();
    clRecordingWindow w;
    const os::Handle window = os::CreateHiddenWindow(&w);
    ASSERT_TRUE(os::SetTimer(window, 3, c.interval));
    os::sim::AdvanceTime(c.advance);
    std::vector<std::uint64_t> ticks;
    for (const Seen& s : w.seen) {
      EXPECT_EQ(s.message, os::kWmTimer);
      EXPECT_EQ(s.wParam, 3u);
      ticks.push_back(s.at);
    }
    EXPECT_EQ(ticks, c.ticks) << c.interval << " ms over " << c.advance;
    os::DestroyWindow(window);
  }
}

TEST_F(MessagePump, ATimerReArmedOrKilledInItsTickKeepsToItsNewSchedule) {
  clRecordingWindow w;
  const os::Handle window = os::CreateHiddenWindow(&w);
  int ticks = 0;
  w.onMessage = [&](os::WindowMessage& m) {
    if (m.message != os::kWmTimer) return;
    ++ticks;
    if (ticks == 2) os::SetTimer(window, 1, 300);  // from 200 on, every 300 ms
    if (ticks == 4) os::KillTimer(window, 1);
  };
  os::SetTimer(window, 1, 100);
  os::sim::AdvanceTime(5000);
  std::vector<std::uint64_t> at;
  for (const Seen& s : w.seen) at.push_back(s.at);
  EXPECT_EQ(at, (std::vector<std::uint64_t>{100, 200, 500, 800}));
  EXPECT_FALSE(os::KillTimer(window, 1));
  os::DestroyWindow(window);
}

TEST_F(MessagePump, TheLoopRunsTimersAndPostedMessagesUntilQuit) {
  clRecordingWindow w;
  const os::Handle window = os::CreateHiddenWindow(&w);
  os::SetTimer(window, 1, 100);
  w.onMessage = [&](os::WindowMessage& m) {
    if (m.message == os::kWmTimer && os::sim::MessageClock() == 300) os::PostWindowMessage(window, os::kWmClose, 0, 0);
    if (m.message == os::kWmClose) os::PostQuitMessage(4);
  };
  os::WindowMessage m;
  int dispatched = 0;
  while (os::GetQueuedMessage(m)) {
    os::DispatchWindowMessage(m);
    ASSERT_LT(++dispatched, 100);
  }
  EXPECT_EQ(m.message, os::kWmQuit);
  EXPECT_EQ(m.wParam, 4u);
  EXPECT_EQ(dispatched, 4);  // three ticks and the close
  EXPECT_EQ(os::sim::MessageClock(), 300u);
  // With nothing queued and no timer the loop ends instead of waiting forever.
  os::KillTimer(window, 1);
  EXPECT_FALSE(os::GetQueuedMessage(m));
  os::DestroyWindow(window);
}
}  // namespace
