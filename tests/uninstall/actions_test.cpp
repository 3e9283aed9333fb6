// The removal actions on the simulated machine: their retries and waits, the close of the
// running program, and the driver service's state machine with its Used marker.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/system/registry_key.h"
#include "os/file.h"
#include "os/gui.h"
#include "os/registry.h"
#include "os/service.h"
#include "os/window.h"
#include "uninstall/setup_actions.h"
#include "uninstall/setup_codes.h"
#include "uninstall/uninstall_base_sys.h"
#include "uninstall/win_setup_list.h"
#include "uninstall_fixture.h"

using namespace uninstall_test;

namespace {
// Every test starts with the product installed and a list ready to run. Tests add actions, call
// Run, then check its result, the recorded waits and what is left on the machine. With
// continueOnError set, Run answers 0 even when an action fails, so tests that expect an error code
// switch it off first.
class ActionsTest : public Installed {
protected:
  ActionsTest() {
    Install();
    // The waits of the list end up in clock.sleeps, where the tests count them by length.
    list.clock = &clock;
    list.continueOnError = true;
    list.productKey = "Kestovar";
    list.installFolder = kInstall;
  }
  std::size_t Sleeps(std::uint32_t ms) const { return std::count(clock.sleeps.begin(), clock.sleeps.end(), ms); }
  clWinSetupList list;
};

// The main program's application window; it closes on WM_CLOSE only when told to.
class AppWindow : public os::clWindowProcedure {
public:
  explicit AppWindow(bool closes) : closes(closes) {
    // The close action is given just the name Kestovar, so this window must carry the class and
    // title it looks for.
    handle = os::CreateNamedWindow(this, "TApplication", u"Kestovar");
  }
  ~AppWindow() override {
    // The handle is 0 once the window has closed itself, which prevents a second destroy.
    if (handle) os::DestroyWindow(handle);
  }
  void HandleWindowMessage(os::WindowMessage& m) override {
    if (m.message != os::kWmClose) return;
    // Counted before the decision to close, so refused requests count as well.
    ++closeMessages;
    // Set even when the window stays open, because the default handling of WM_CLOSE would destroy
    // it.
    m.handled = true;
    if (closes) {
      os::DestroyWindow(handle);
      handle = 0;
    }
  }
  bool closes;
  os::Handle handle = 0;
  int closeMessages = 0;
};
}  // namespace

TEST_F(ActionsTest, AMissingFileFinishesAtTheFirstAttempt) {
  list.AddDeleteFile("C:\\Program Files\\Kestovar\\none.txt");
  EXPECT_EQ(list.Run(), 0u);
  // A finished item shows 5 units even though one attempt was enough. The locked file in the next
  // test stops at 4.
  EXPECT_EQ(list.FirstItem()->doneUnits, 5);
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(ActionsTest, ALockedFileIsTriedFiveTimesAndTheLastErrorAbortsIt) {
  const std::string file = std::string(kInstall) + "\\Kestovar.exe";
  // The handle shares reading but not deletion, so each delete fails with a sharing violation for
  // as long as it is open.
  const os::Handle open = os::CreateFileA(file.c_str(), os::kGenericRead, os::kFileShareRead, os::kOpenExisting, 0);
  ASSERT_NE(open, os::kInvalidHandle);
  list.continueOnError = false;
  list.AddDeleteFile(file);
  EXPECT_EQ(list.Run(), os::kErrorSharingViolation);
  EXPECT_EQ(list.FirstItem()->doneUnits, 4);
  // One wait of 1 ms for each of the five attempts, the last one included.
  EXPECT_EQ(Sleeps(1), 5u);
  os::CloseHandle(open);
  EXPECT_TRUE(Has(file));
}

TEST_F(ActionsTest, TheRunningUninstallerAndItsFolderAreNeverRemoved) {
  const std::string folder = CopyPath().substr(0, CopyPath().rfind('\\'));
  list.AddDeleteFile(CopyPath());
  list.AddRemoveFolder(folder);
  list.AddDeleteFile(CopyPath());  // the same action again adds nothing
  // Three calls but two items, as the repeated delete is dropped. Run would answer 0 here even
  // after a failure, so the file still being there is the real proof.
  EXPECT_EQ(list.ChildCount(), 2u);
  EXPECT_EQ(list.Run(), 0u);
  EXPECT_TRUE(Has(CopyPath()));
}

TEST_F(ActionsTest, AFolderThatHoldsFilesStaysAndTheRunGoesOn) {
  // The folder comes first on purpose: it still holds files when its turn comes, fails and stays,
  // and the delete after it must still run.
  list.AddRemoveFolder(kInstall);
  list.AddDeleteFile(std::string(kInstall) + "\\Info.Ini");
  EXPECT_EQ(list.Run(), 0u);
  EXPECT_TRUE(Has(kInstall));
  EXPECT_FALSE(Has(std::string(kInstall) + "\\Info.Ini"));
}

TEST_F(ActionsTest, EmptyTextsAddNothing) {
  EXPECT_EQ(list.AddDeleteFile(""), 0u);
  EXPECT_EQ(list.AddStopApp(""), 0u);
  EXPECT_EQ(list.AddRemoveFolder(""), 0u);
  EXPECT_EQ(list.AddUnregStartrun(""), 0u);
  // A relative path that climbs out of the install folder is treated like an empty text: the
  // answer is 0 and no item is added.
  EXPECT_EQ(list.AddDeleteInstalledFile("..\\..\\victim.txt"), 0u);
  EXPECT_EQ(list.ChildCount(), 0u);
  // Unlike the others, this call answers 0 and still adds an item. The failure shows when the list
  // runs, and continueOnError must be off for the code to come through.
  EXPECT_EQ(list.AddUninstallDriver(""), 0u);
  ASSERT_EQ(list.ChildCount(), 1u);
  list.continueOnError = false;
  EXPECT_EQ(list.Run(), kSetupCannotAct);
}

TEST_F(ActionsTest, TheCloseActionWaitsForTheProgramAndGivesUpAfterTwentyAttempts) {
  struct Case {
    bool running, closes;
    std::uint32_t result;
    int messages;
    std::size_t sleeps;
  };
  // A program that closes at the first message still costs the full 20 waits of that attempt. One
  // that refuses costs 20 attempts of 20 waits, 400 times 50 ms or 20 seconds.
  const Case cases[] = {
      {false, false, 0, 0, 0},                       // not running: at once, no wait
      {true, true, 0, 1, 20},                        // one attempt of 20 waits of 50 ms
      {true, false, kSetupAppStillRunning, 20, 400}, // twenty attempts, then 20004
  };
  for (const Case& c : cases) {
    clock.sleeps.clear();
    // A new list for each case, with continueOnError left at its default, since the third case
    // needs the error as Run's result.
    clWinSetupList l;
    l.clock = &clock;
    l.AddStopApp("Kestovar");
    std::unique_ptr<AppWindow> app;
    // Created after the action is added, so the window has to be looked up during Run. It goes at
    // the end of the round, and the next case starts without it.
    if (c.running) app = std::make_unique<AppWindow>(c.closes);
    EXPECT_EQ(l.Run(), c.result) << c.running << c.closes;
    EXPECT_EQ(app ? app->closeMessages : 0, c.messages);
    EXPECT_EQ(clock.sleeps.size(), c.sleeps);
    EXPECT_EQ(Sleeps(50), c.sleeps);
  }
}

TEST_F(ActionsTest, TheRunValuesOfMachineAndUserGo) {
  list.AddUnregStartrun("Kestovar");
  EXPECT_EQ(list.Run(), 0u);
  EXPECT_FALSE(HasValue(os::kHkeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Kestovar"));
  EXPECT_FALSE(HasValue(os::kHkeyCurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Kestovar"));
}

// Which products hold a value in the driver's Used key decides whether the driver goes.
TEST_F(ActionsTest, TheUsedMarkerDecidesWhetherTheDriverGoes) {
  struct Case {
    std::vector<std::string> values;
    bool driverStays;
  };
  // The product's own value, in any letter case, does not keep the driver, and neither does an
  // empty list. One value of another product does, even when ours is absent.
  const Case cases[] = {
      {{"Kestovar"}, false},
      {{}, false},
      {{"KESTOVAR"}, false},
      {{"Kestovar", "OtherProduct"}, true},
      {{"OtherProduct"}, true},
  };
  for (const Case& c : cases) {
    // Installed again each round because the case before may have removed the driver. The Used key
    // is then cleared so that it holds the case's values and nothing else.
    Install();
    DeleteRegistryKey(os::kHkeyLocalMachine, kUsedKey);
    for (const std::string& v : c.values) SetString(os::kHkeyLocalMachine, kUsedKey, v, "1");
    clWinSetupList l;
    l.clock = &clock;
    l.continueOnError = true;
    l.productKey = "Kestovar";
    l.AddUninstallDriver("ZARARORA");
    EXPECT_EQ(l.Run(), 0u);
    const std::string what = c.values.empty() ? "none" : c.values[0];
    // Service, driver file and service key must go or stay together.
    EXPECT_EQ(os::sim::Services().count("ZARARORA"), c.driverStays ? 1u : 0u) << what;
    EXPECT_EQ(Has(kDriverFile), c.driverStays) << what;
    EXPECT_EQ(HasKey(os::kHkeyLocalMachine, kServiceKey), c.driverStays) << what;
    // Our own marker goes in either outcome, while the other product's marker must survive.
    EXPECT_FALSE(HasValue(os::kHkeyLocalMachine, kUsedKey, "Kestovar")) << what;
    if (c.driverStays) EXPECT_TRUE(HasValue(os::kHkeyLocalMachine, kUsedKey, "OtherProduct")) << what;
    EXPECT_FALSE(l.restartNeeded) << what;
  }
}

// A driver that stops late, never, or refuses; each ends with the service gone through the
// service manager or marked for deletion, and the restart flag where a restart finishes it.
TEST_F(ActionsTest, StoppingTheDriverPollsEveryTenthSecondForAtMostThirtySeconds) {
  // pendingQueries is how many status queries still answer that the stop is pending, with -1 for a
  // driver that never stops. polls is the number of 100 ms waits expected.
  struct Case {
    int pendingQueries;
    std::uint32_t stopError;
    std::size_t polls;
    bool restart;
    bool fileNow;  // the driver file is still there (scheduled for the restart)
  };
  // Five pending answers cost five waits. A driver that never stops costs 300, which is 30
  // seconds. A refused stop is not polled at all, but like the timeout it leaves the file for the
  // restart.
  const Case cases[] = {
      {0, 0, 0, false, false},
      {5, 0, 5, false, false},
      {-1, 0, 300, true, true},
      {0, os::kErrorAccessDenied, 0, true, true},
  };
  for (const Case& c : cases) {
    Install();
    // A copy of the installed service is changed and registered again under the same name, so its
    // other settings stay as Install made them.
    os::sim::SimService driver = os::sim::Services().at("ZARARORA");
    driver.stopPendingQueries = c.pendingQueries;
    driver.stopError = c.stopError;
    os::sim::AddService("ZARARORA", driver);
    clock.sleeps.clear();
    clWinSetupList l;
    l.clock = &clock;
    l.continueOnError = true;
    l.productKey = "Kestovar";
    l.AddUninstallDriver("ZARARORA");
    // The list of restart deletes can still hold entries from an earlier case, so the count before
    // the run is subtracted from the count after it.
    const auto before = os::sim::RestartDeletes();
    const auto scheduledBefore = std::count(before.begin(), before.end(), std::string(kDriverFile));
    EXPECT_EQ(l.Run(), 0u);
    EXPECT_EQ(Sleeps(100), c.polls) << c.pendingQueries;
    EXPECT_EQ(l.restartNeeded, c.restart) << c.pendingQueries;
    EXPECT_EQ(Has(kDriverFile), c.fileNow) << c.pendingQueries;
    const auto deletes = os::sim::RestartDeletes();
    EXPECT_EQ(std::count(deletes.begin(), deletes.end(), std::string(kDriverFile)) - scheduledBefore, c.fileNow ? 1 : 0);
    const auto& services = os::sim::Services();
    EXPECT_TRUE(!services.count("ZARARORA") || services.at("ZARARORA").markedForDelete) << c.pendingQueries;
    EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, "Software\\TAVK\\ZARARORA")) << c.pendingQueries;
  }
}

TEST_F(ActionsTest, TheDriverStopTimeoutIsTheServiceRequestTimeout) {
  os::sim::SimService driver = os::sim::Services().at("ZARARORA");
  driver.stopPendingQueries = -1;
  os::sim::AddService("ZARARORA", driver);
  // The same endless stop as above gives 0 when errors are passed over. Switched off here, the
  // timeout code reaches the caller after the same 300 waits.
  list.continueOnError = false;
  list.AddUninstallDriver("ZARARORA");
  EXPECT_EQ(list.Run(), os::kErrorServiceRequestTimeout);
  EXPECT_EQ(Sleeps(100), 300u);
}

TEST_F(ActionsTest, OnlyOurKernelDriverCountsAsTheService) {
  struct Case {
    std::uint32_t type;
    const char* binary;
    bool ours;
  };
  const Case cases[] = {
      {os::kServiceKernelDriver, "\\SystemRoot\\System32\\drivers\\ZARARORA.SYS", true},
      {os::kServiceKernelDriver, "System32\\DRIVERS\\zarArora.sys", true},
      {os::kServiceKernelDriver, "\\??\\C:\\Windows\\system32\\drivers\\ZARARORA.SYS", true},
      {os::kServiceKernelDriver, "C:\\Windows\\System32\\drivers\\ZARARORA.SYS", true},
      {os::kServiceKernelDriver, "C:\\Windows\\System32\\drivers\\..\\drivers\\ZARARORA.SYS", true},
      {os::kServiceKernelDriver, "C:\\Windows\\System32\\drivers\\other.sys", false},
      {os::kServiceKernelDriver, "C:\\Temp\\ZARARORA.SYS", false},
      {os::kServiceKernelDriver, "C:\\Windows\\System32\\drivers\\ZARARORA.SYS.bak", false},
      {os::kServiceWin32OwnProcess, "C:\\Windows\\System32\\drivers\\ZARARORA.SYS", false},
      {os::kServiceFileSystemDriver, "\\SystemRoot\\System32\\drivers\\ZARARORA.SYS", false},
      {os::kServiceKernelDriver, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsOurDriverConfig(c.type, c.binary, "C:\\Windows", "ZARARORA"), c.ours) << c.binary;
}
