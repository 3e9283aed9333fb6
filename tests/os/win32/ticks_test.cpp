#include "os/ticks.h"

#include <gtest/gtest.h>

// The tick count moves in steps of 10 to 16 ms, so the bounds are wide.
TEST(Win32Ticks, SleepAdvancesTheTickCount) {
  const std::uint32_t before = os::TickCount();
  os::Sleep(100);
  const std::uint32_t elapsed = os::TickCount() - before;
  EXPECT_GE(elapsed, 60u);
  EXPECT_LT(elapsed, 10000u);
}
