/*
 * Exercises progress counting in a tree of copy steps. Totals and counts given to one step are
 * passed on to its parents, while the cancel flag and the notification throttle are kept at the
 * root. Most tests build one run with two partitions below it, whose callbacks log names so that
 * the order of calls can be compared. A total has to be set before counting, because a step whose
 * total is zero drops the count. The remaining tests check the percentage and time arithmetic on a
 * single step.
 */
#include "engine/copy/progress_step.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FakeClock : clTickClock {
  std::uint32_t now = 0;
  std::uint32_t Now() override { return now; }
};

// Steps whose change callbacks write their name to a shared log, in call order.
struct Chain {
  FakeClock clock;
  std::vector<std::string> log;
  clDriveCopyStep run, partA, partB;
  // Each tag holds the address of this Chain, and the steps point at the tags and at run. A Chain
  // must therefore stay where it was built: a copy would go on logging into the original.
  struct Tag {
    Chain* chain;
    const char* name;
  } tags[3] = {{this, "run"}, {this, "A"}, {this, "B"}};

  Chain() {
    // Only the root gets a clock. The partitions have to find it through their parent, which the
    // start test depends on.
    run.clock = &clock;
    partA.parent = &run;
    partB.parent = &run;
    Hook(run, tags[0]);
    Hook(partA, tags[1]);
    Hook(partB, tags[2]);
  }
  static void Hook(clDriveCopyStep& step, Tag& tag) {
    step.changeContext = &tag;
    step.changeCallback = [](void* context, clDriveCopyStep*) {
      auto* t = static_cast<Tag*>(context);
      t->chain->log.push_back(t->name);
    };
  }
};

TEST(ProgressStep, TotalsReachEveryAncestorWithoutCallbacks) {
  Chain c;
  AddReadTotal(&c.partA, 100);
  AddWriteTotal(&c.partA, 50);
  AddReadTotal(&c.partB, 10);
  EXPECT_EQ(c.partA.readTotal, 100u);
  EXPECT_EQ(c.partA.writeTotal, 50u);
  // 100 from partition A plus 10 from partition B.
  EXPECT_EQ(c.run.readTotal, 110u);
  EXPECT_EQ(c.run.writeTotal, 50u);
  EXPECT_TRUE(c.log.empty());
}

TEST(ProgressStep, CountsReachAncestorsEachWithItsCallback) {
  Chain c;
  AddReadTotal(&c.partA, 100);
  AddWriteTotal(&c.partA, 100);
  EXPECT_TRUE(CountRead(&c.partA, 30));
  EXPECT_TRUE(CountWritten(&c.partA, 20));
  EXPECT_EQ(c.partA.readDone, 30u);
  EXPECT_EQ(c.run.readDone, 30u);
  EXPECT_EQ(c.partA.writeDone, 20u);
  EXPECT_EQ(c.run.writeDone, 20u);
  // Counting walks upwards, so A is called before the run, once for the read and once for the
  // write. A refresh goes the other way.
  EXPECT_EQ(c.log, (std::vector<std::string>{"A", "run", "A", "run"}));
}

TEST(ProgressStep, CountingWithoutATotalChangesNothingAboveEither) {
  Chain c;
  AddReadTotal(&c.partB, 100);  // the run expects reads, partition A does not
  EXPECT_TRUE(CountRead(&c.partA, 30));
  // B does have a read total, so reads and writes are judged separately.
  EXPECT_TRUE(CountWritten(&c.partB, 30));  // nothing written was expected anywhere
  EXPECT_EQ(c.partA.readDone, 0u);
  EXPECT_EQ(c.run.readDone, 0u);
  EXPECT_EQ(c.partB.writeDone, 0u);
  EXPECT_EQ(c.run.writeDone, 0u);
  EXPECT_TRUE(c.log.empty());

  // A step with a total under a parent without one stops at the parent.
  clDriveCopyStep root, child;
  child.parent = &root;
  // Set directly, because AddReadTotal would raise the root's total as well and the case would be
  // gone.
  child.readTotal = 10;
  EXPECT_TRUE(CountRead(&child, 4));
  EXPECT_EQ(child.readDone, 4u);
  EXPECT_EQ(root.readDone, 0u);
}

TEST(ProgressStep, CancelledRootStopsEveryDescendant) {
  Chain c;
  clDriveCopyStep grandchild;
  grandchild.parent = &c.partA;
  AddReadTotal(&grandchild, 100);
  Cancel(&grandchild);  // reaches the root whichever step is asked
  EXPECT_TRUE(c.run.cancelled);
  // The flag is stored at the root only; the other steps find it by walking up.
  EXPECT_FALSE(grandchild.cancelled);
  for (clStep* s : {static_cast<clStep*>(&c.run), static_cast<clStep*>(&c.partA), static_cast<clStep*>(&c.partB),
                    static_cast<clStep*>(&grandchild)}) {
    EXPECT_TRUE(IsCancelled(s));
    // False means cancelled, not uncounted: a count dropped for lack of a total still returns
    // true. Partition B has no totals here and returns false too, so cancelling takes precedence
    // over that rule.
    EXPECT_FALSE(CountRead(s, 1));
    EXPECT_FALSE(CountWritten(s, 1));
  }
  // Starting a partition does not take the user's request back; starting the run does.
  StartStep(&c.partA);
  EXPECT_TRUE(IsCancelled(&c.partA));
  StartStep(&c.run);
  EXPECT_FALSE(IsCancelled(&c.partA));
}

TEST(ProgressStep, StartClearsCountsKeepsTotalsAndRefreshesFromTheTop) {
  Chain c;
  AddReadTotal(&c.partA, 100);
  CountRead(&c.partA, 40);
  c.clock.now = 5000;
  // Leaves 5000 in the root's lastNotifyTick. Without the reset made by StartStep, the last check,
  // at 5200, would be refused as only 200 ms later.
  ASSERT_TRUE(ShouldNotify(&c.partA));
  c.log.clear();
  c.clock.now = 5200;
  StartStep(&c.partA);
  EXPECT_EQ(c.partA.startTick, 5200u);  // the child without a clock uses the root's
  EXPECT_EQ(c.partA.readDone, 0u);
  EXPECT_EQ(c.partA.readTotal, 100u);
  EXPECT_EQ(c.run.lastNotifyTick, 0u);  // refresh lets the next notification through
  EXPECT_EQ(c.log, (std::vector<std::string>{"run", "A"}));
  EXPECT_TRUE(ShouldNotify(&c.partA));
}

struct ThrottleCase {
  std::uint32_t first, second;
  bool secondPasses;
};

class Throttle : public ::testing::TestWithParam<ThrottleCase> {};

TEST_P(Throttle, OncePerIntervalOnTheRoot) {
  Chain c;
  c.clock.now = GetParam().first;
  // The root's last tick starts at 0 and the first values in the table lie more than 1000 above
  // it, so this call passes.
  EXPECT_TRUE(ShouldNotify(&c.partA));
  EXPECT_EQ(c.run.lastNotifyTick, GetParam().first);
  EXPECT_EQ(c.partA.lastNotifyTick, 0u);
  c.clock.now = GetParam().second;
  EXPECT_EQ(ShouldNotify(&c.partB), GetParam().secondPasses);  // a sibling shares the throttle
  // A refused call leaves the tick alone. The interval runs from the last notification let
  // through, so frequent calls cannot put the next one off.
  EXPECT_EQ(c.run.lastNotifyTick, GetParam().secondPasses ? GetParam().second : GetParam().first);
}

// More than 1000 ms must have passed: exactly 1000 is refused and 1001 passes. Across the wrap,
// 0xFFFFFE00 to 0x1E8 is 512 + 488 = 1000, which comes out right only with unsigned 32-bit
// subtraction.
INSTANTIATE_TEST_SUITE_P(Ticks, Throttle,
                         ::testing::Values(ThrottleCase{10000, 11000, false}, ThrottleCase{10000, 11001, true},
                                           ThrottleCase{10000, 10000, false},
                                           ThrottleCase{0xFFFFFE00u, 0x000001E8u, false},  // 1000 ms across the wrap
                                           ThrottleCase{0xFFFFFE00u, 0x000001E9u, true}));

TEST(ProgressStep, FinishCorrectsTotalsUpTheChain) {
  Chain c;
  AddReadTotal(&c.partA, 1000);
  AddWriteTotal(&c.partA, 1000);
  AddReadTotal(&c.partB, 1000);
  AddWriteTotal(&c.partB, 1000);
  CountRead(&c.partA, 600);
  CountWritten(&c.partA, 600);
  CountRead(&c.partB, 1000);
  CountWritten(&c.partB, 700);

  // Finishing replaces the totals by what was really done and passes the difference up. A expected
  // 1000 and did 600, so 400 comes off the run: 2000 - 400 = 1600.
  FinishStep(&c.partA);
  EXPECT_EQ(c.partA.readTotal, 600u);
  EXPECT_EQ(c.partA.writeTotal, 600u);
  EXPECT_EQ(c.run.readTotal, 1600u);
  EXPECT_EQ(c.run.writeTotal, 1600u);
  EXPECT_FLOAT_EQ(Percent(&c.partA), 100.0f);
  // The run has done 1600 + 1300 = 2900 of 3200, about 90.6 percent.
  EXPECT_LT(Percent(&c.run), 100.0f);  // partition B is not finished

  FinishStep(&c.partB);
  EXPECT_EQ(c.run.readTotal, 1600u);
  // B read all it expected but wrote 300 less, so only the run's write total drops, from 1600 to
  // 1300.
  EXPECT_EQ(c.run.writeTotal, 1300u);
  EXPECT_FLOAT_EQ(Percent(&c.run), 100.0f);
}

TEST(ProgressStep, FinishRaisesTotalsThatWereUnderestimated) {
  Chain c;
  AddReadTotal(&c.partA, 100);
  // Counts may pass the total; they are not cut off at 100. The correction is then +50, so it has
  // to work in both directions although the fields are unsigned.
  CountRead(&c.partA, 150);
  FinishStep(&c.partA);
  EXPECT_EQ(c.partA.readTotal, 150u);
  EXPECT_EQ(c.run.readTotal, 150u);
}

struct PercentCase {
  std::uint64_t readDone, writeDone, readTotal, writeTotal;
  float percent;
};

class Percentages : public ::testing::TestWithParam<PercentCase> {};

TEST_P(Percentages, OfReadAndWrittenTogether) {
  clStep s;
  s.readDone = GetParam().readDone;
  s.writeDone = GetParam().writeDone;
  s.readTotal = GetParam().readTotal;
  s.writeTotal = GetParam().writeTotal;
  EXPECT_FLOAT_EQ(Percent(&s), GetParam().percent);
}

// Done is divided by total over both directions: 1 of 2 + 2 gives 25. Zero totals give 0 instead
// of a division by zero, and 110 of 100 is capped at 100.
INSTANTIATE_TEST_SUITE_P(Cases, Percentages,
                         ::testing::Values(PercentCase{0, 0, 0, 0, 0.0f}, PercentCase{5, 5, 0, 0, 0.0f},
                                           PercentCase{1, 0, 2, 2, 25.0f}, PercentCase{30, 20, 50, 50, 50.0f},
                                           PercentCase{50, 50, 50, 50, 100.0f}, PercentCase{90, 20, 50, 50, 100.0f}));

// The missing byte is about a ten-billionth of a percent, far less than the gap between
// neighbouring floats near 100, so plain rounding would report a finished copy.
TEST(ProgressStep, NearlyFinishedIsNotYetHundred) {
  clStep s;
  s.readTotal = std::uint64_t{1} << 40;
  s.readDone = s.readTotal - 1;  // rounds to the total in single precision
  EXPECT_LT(Percent(&s), 100.0f);
  EXPECT_GT(Percent(&s), 99.99f);
}

struct TimesCase {
  std::uint32_t start, last;
  float percent;
  std::uint32_t elapsed, estimate;
};

class StepTimes : public ::testing::TestWithParam<TimesCase> {};

TEST_P(StepTimes, ElapsedAndEstimatedSeconds) {
  clStep s;
  s.startTick = GetParam().start;
  s.lastNotifyTick = GetParam().last;
  const clStepTimes t = Times(&s, GetParam().percent);
  EXPECT_EQ(t.elapsed, GetParam().elapsed);
  EXPECT_EQ(t.estimatedTotal, GetParam().estimate);
}

// Elapsed time runs from the start to the last notification, in whole seconds: 2500 ms gives 2.
// The estimate is elapsed * 100 / percent, so 10 s at 25 percent gives 40. Across the wrap the
// difference is 0x2000 = 8192 ms, which gives 8.
INSTANTIATE_TEST_SUITE_P(Cases, StepTimes,
                         ::testing::Values(TimesCase{1000, 3500, 0.0f, 2, 0},      // nothing known yet
                                           TimesCase{1000, 3500, 100.0f, 2, 2},    // done: estimate is the elapsed time
                                           TimesCase{1000, 3500, 120.0f, 2, 2},
                                           TimesCase{0, 10000, 50.0f, 10, 20},
                                           TimesCase{0, 10000, 25.0f, 10, 40},
                                           TimesCase{0xFFFFF000u, 0x00001000u, 50.0f, 8, 16}));  // across the wrap

TEST(ProgressStep, NullStepIsHarmless) {
  AddReadTotal(nullptr, 1);
  AddWriteTotal(nullptr, 1);
  // True means carry on, so copying code without a step behaves as if nobody had cancelled.
  EXPECT_TRUE(CountRead(nullptr, 1));
  EXPECT_TRUE(CountWritten(nullptr, 1));
  EXPECT_FALSE(IsCancelled(nullptr));
  Cancel(nullptr);
  StartStep(nullptr);
  FinishStep(nullptr);
  RefreshStep(nullptr);
  EXPECT_FALSE(ShouldNotify(nullptr));
  EXPECT_EQ(Percent(nullptr), 0.0f);
  EXPECT_EQ(Times(nullptr, 50.0f).estimatedTotal, 0u);
}

TEST(ProgressStep, CallbackGetsItsContextAndStep) {
  clDriveCopyStep s;
  int context = 0;
  // Static, because a lambda without captures can use a static local but not an ordinary one.
  static clDriveCopyStep* seen = nullptr;
  s.changeContext = &context;
  s.changeCallback = [](void* ctx, clDriveCopyStep* step) {
    ++*static_cast<int*>(ctx);
    seen = step;
  };
  RefreshStep(&s);
  EXPECT_EQ(context, 1);
  EXPECT_EQ(seen, &s);
}

}  // namespace
