// The run loop of the action list with scripted actions: order of steps, errors with and
// without continue-on-error, the restart flag and cancellation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uninstall/setup_codes.h"
#include "uninstall/setup_list.h"

namespace {
// Shared by all scripted actions, so it shows their order across the list: a step adds the name,
// an abort the name with "!". It outlives a single test, which is why SetUp() clears it.
std::vector<std::string> trace;

// Answers its script, one result per step; each 0 does one unit.
class Scripted : public clSetupItem {
public:
  Scripted(std::string n, std::int32_t units, std::vector<std::uint32_t> s, bool restart = false)
      : name(std::move(n)), script(std::move(s)), restartWhenAborted(restart) {
    totalUnits = units;
  }
  // Past the end of its script a step answers 0, so an empty script succeeds until all units are
  // done. A result other than 0 leaves doneUnits as it was.
  std::uint32_t Step() override {
    const std::uint32_t r = calls < script.size() ? script[calls] : 0;
    ++calls;
    trace.push_back(name);
    if (r == 0) ++doneUnits;
    return r;
  }
  // Leaves a mark in the trace and sets the action's restart flag, which the list is expected to
  // pick up as restartNeeded; the base class does the rest of the abort.
  void Abort() override {
    trace.push_back(name + "!");
    needsRestart = restartWhenAborted;
    clSetupItem::Abort();
  }
  std::string name;
  std::vector<std::uint32_t> script;
  std::size_t calls = 0;
  bool restartWhenAborted;
};

class CountingList : public clSetupList {
public:
  // Only asks for the cancel; ending the run is left to the run loop. With cancelAt at 0 the run
  // is never cancelled from here.
  void OnProgress() override {
    ++progress;
    if (cancelAt && progress == cancelAt) cancelRequested = true;
  }
  int progress = 0;
  int cancelAt = 0;
};

class SetupListTest : public ::testing::Test {
protected:
  void SetUp() override { trace.clear(); }
};
}  // namespace

TEST_F(SetupListTest, ANewListIsCancelledUntilItRuns) {
  // The flag starts as true and Run() clears it, even with an empty list. A cancel therefore has
  // to be requested during the run, as CountingList does from OnProgress().
  CountingList list;
  EXPECT_TRUE(list.cancelRequested);
  EXPECT_FALSE(list.continueOnError);
  EXPECT_FALSE(list.restartNeeded);
  EXPECT_EQ(list.Run(), 0u);
  EXPECT_FALSE(list.cancelRequested);
}

TEST_F(SetupListTest, StepsRunInOrderWithProgressAfterEach) {
  CountingList list;
  list.AddItem(new Scripted("a", 2, {}));
  list.AddItem(new Scripted("b", 1, {}));
  EXPECT_EQ(list.Run(), 0u);
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "a", "b"}));
  // Three steps and one move past each finished action.
  EXPECT_EQ(list.progress, 5);
  EXPECT_EQ(list.DoneUnits(), 3);
  EXPECT_EQ(list.TotalUnits(), 3);
}

TEST_F(SetupListTest, ErrorsStopOrAbortByTheListsSetting) {
  struct Case {
    bool continueOnError;
    std::uint32_t result;
    std::vector<std::string> trace;
    bool restart;
  };
  // In the first row b fails, Run() returns its 1234 and c is never reached. In the second row b
  // is aborted after the same failure, c still runs, the result is 0 and the restart flag set by
  // the abort reaches the list.
  const Case cases[] = {
      {false, 1234, {"a", "b"}, false},
      {true, 0, {"a", "b", "b!", "c"}, true},
  };
  for (const Case& c : cases) {
    trace.clear();
    CountingList list;
    list.continueOnError = c.continueOnError;
    list.AddItem(new Scripted("a", 1, {}));
    // Fails on its first step with three units open, so the list can get past it only through
    // Abort().
    list.AddItem(new Scripted("b", 3, {1234}, true));
    list.AddItem(new Scripted("c", 1, {}));
    EXPECT_EQ(list.Run(), c.result) << c.continueOnError;
    EXPECT_EQ(trace, c.trace) << c.continueOnError;
    EXPECT_EQ(list.restartNeeded, c.restart) << c.continueOnError;
    if (!c.continueOnError) {
      // After a stop the cursor still points at the failed action, so a caller can tell which one
      // it was.
      EXPECT_EQ(static_cast<Scripted*>(list.cursor)->name, "b");
    }
  }
}

TEST_F(SetupListTest, CancelEndsAfterTheCurrentStepAndKeepsWhatIsDone) {
  CountingList list;
  // The second progress call follows the second step of a, so one of its three units stays open
  // and b is not started.
  list.cancelAt = 2;
  auto* a = new Scripted("a", 3, {});
  list.AddItem(a);
  list.AddItem(new Scripted("b", 1, {}));
  EXPECT_EQ(list.Run(), kSetupCancelled);
  EXPECT_EQ(a->doneUnits, 2);
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "a"}));
  // A new run starts at the first action again and finishes the rest.
  list.cancelAt = 0;
  // The trace still holds the first run's two entries. Only the open unit of a is done now, then
  // b: units already done are not repeated.
  EXPECT_EQ(list.Run(), 0u);
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "a", "a", "b"}));
}

TEST_F(SetupListTest, TheBaseActionCannotAct) {
  CountingList list;
  auto* item = new clSetupItem;
  item->totalUnits = 1;
  list.AddItem(item);
  // The base step reports kSetupCannotAct instead of succeeding. With continueOnError the same
  // list runs again, and the item ends as finished although it never did any work.
  EXPECT_EQ(list.Run(), kSetupCannotAct);
  list.continueOnError = true;
  EXPECT_EQ(list.Run(), 0u);
  EXPECT_TRUE(item->Finished());
}
