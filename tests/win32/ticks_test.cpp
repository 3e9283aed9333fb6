/*
 * Checks that a sleep moves the tick count forward by a plausible amount.
 */
#include "os/ticks.h"

#include <gtest/gtest.h>

TEST(Win32Ticks, SleepAdvancesTheTickCount) {
  const std::uint32_t before = os::TickCount();
  os::Sleep(50);
  const std::uint32_t elapsed = os::TickCount() - before;
  EXPECT_GE(elapsed, 40u);
  EXPECT_LT(elapsed, 5000u);
}
