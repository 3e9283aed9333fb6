// The page list: the switch with its refusal of nested switches, the language push, and
// the system messages turned into calls.
#include "ui/pages/page_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/gui.h"

namespace {
using Log = std::vector<std::string>;

class clLoggedPage : public clCustomPage {
public:
  clLoggedPage(Log& log, std::string name, bool creates = true) : log(log), name(std::move(name)), creates(creates) {}
  bool Create() override {
    log.push_back(name + " create");
    return creates;
  }
  void UpdateTexts() override { log.push_back(name + " texts"); }
  void Enter() override {
    log.push_back(name + " enter");
    if (onEnter) onEnter();
  }
  void Leave() override { log.push_back(name + " leave"); }
  void OnActivateApp() override { log.push_back(name + " activate"); }
  Log& log;
  std::string name;
  bool creates;
  std::function<void()> onEnter;
};

class clLoggedList : public clCustomWinPageList {
public:
  explicit clLoggedList(Log& log, bool secondFails = false) : log(log), secondFails(secondFails) {}
  bool CreatePages() override {
    first = new clLoggedPage(log, "a");
    second = new clLoggedPage(log, "b", !secondFails);
    return AddPage(this, first) && AddPage(this, second);
  }
  void UpdateTexts() override { log.push_back("list texts"); }
  void OnSuspend() override { log.push_back("suspend"); }
  void OnResume() override { log.push_back("resume"); }
  int OnQueryEndSession() override { return 7; }
  Log& log;
  bool secondFails;
  clLoggedPage* first = nullptr;
  clLoggedPage* second = nullptr;
};

TEST(PageList, EveryPageIsCreatedAndLeftBeforeAnyIsEntered) {
  Log log;
  clLoggedList list(log);
  ASSERT_TRUE(list.Initialize());
  EXPECT_EQ(log, (Log{"a create", "a leave", "b create", "b leave"}));
  EXPECT_EQ(list.ChildCount(), 2u);
  EXPECT_EQ(list.first->owner, &list);
  EXPECT_EQ(list.activePage, nullptr);
}

TEST(PageList, AFailedCreateFailsInitializeButThePageStaysInTheList) {
  Log log;
  clLoggedList list(log, true);
  EXPECT_FALSE(list.Initialize());
  EXPECT_EQ(list.ChildCount(), 2u);
  EXPECT_EQ(log.back(), "b create");  // not left
  EXPECT_FALSE(AddPage(&list, nullptr));
}

TEST(PageList, SwitchingLeavesTheOldPageAndEntersTheNewWithItsTexts) {
  Log log;
  clLoggedList list(log);
  ASSERT_TRUE(list.Initialize());
  struct Step {
    int page;  // 0 none, 1 first, 2 second
    Log calls;
  };
  const Step steps[] = {
      {1, {"a texts", "a enter"}},
      {1, {}},  // the active page again: nothing
      {2, {"a leave", "b texts", "b enter"}},
      {0, {"b leave"}},
      {0, {}},
  };
  for (const Step& s : steps) {
    log.clear();
    clCustomPage* page = s.page == 1 ? list.first : s.page == 2 ? list.second : nullptr;
    EXPECT_TRUE(list.SetActivePage(page));
    EXPECT_EQ(log, s.calls) << s.page;
    EXPECT_EQ(list.activePage, page);
    EXPECT_FALSE(list.busy);
  }
  // Without a page only the list's own texts are pushed.
  log.clear();
  list.RefreshTexts();
  EXPECT_EQ(log, (Log{"list texts"}));
  list.SetActivePage(list.first);
  log.clear();
  list.RefreshTexts();
  EXPECT_EQ(log, (Log{"list texts", "a texts"}));
}

TEST(PageList, ASwitchAskedForDuringASwitchIsRefused) {
  Log log;
  clLoggedList list(log);
  ASSERT_TRUE(list.Initialize());
  bool nested = true;
  list.second->onEnter = [&] { nested = list.SetActivePage(list.first); };
  EXPECT_TRUE(list.SetActivePage(list.second));
  EXPECT_FALSE(nested);
  EXPECT_EQ(list.activePage, list.second);
  // A page that clears busy itself may switch from its Enter.
  list.first->onEnter = [&] {
    list.busy = false;
    nested = list.SetActivePage(list.second);
  };
  list.SetActivePage(nullptr);
  EXPECT_TRUE(list.SetActivePage(list.first));
  EXPECT_TRUE(nested);
  EXPECT_EQ(list.activePage, list.second);
}

TEST(PageList, SystemMessagesBecomeCalls) {
  struct Case {
    std::uint32_t message;
    os::WParam wParam;
    Log calls;
    os::LResult result;  // 99: untouched
  };
  const Case cases[] = {
      {os::kWmPowerBroadcast, os::kPbtApmSuspend, {"suspend"}, 99},
      {os::kWmPowerBroadcast, os::kPbtApmResumeSuspend, {"resume"}, 99},
      {os::kWmPowerBroadcast, os::kPbtApmResumeAutomatic, {}, 99},
      {os::kWmActivateApp, 1, {"a activate"}, 99},
      {os::kWmQueryEndSession, 0, {}, 7},
      {os::kWmClose, 0, {}, 99},
  };
  for (const Case& c : cases) {
    Log log;
    clLoggedList list(log);
    ASSERT_TRUE(list.Initialize());
    list.SetActivePage(list.first);
    log.clear();
    os::LResult result = 99;
    list.HandleMessage(c.message, c.wParam, 0, &result);
    EXPECT_EQ(log, c.calls) << c.message << " " << c.wParam;
    EXPECT_EQ(result, c.result) << c.message;
  }
  // Activation without an active page reaches nobody.
  Log log;
  clLoggedList list(log);
  ASSERT_TRUE(list.Initialize());
  log.clear();
  list.HandleMessage(os::kWmActivateApp, 0, 0, nullptr);
  EXPECT_TRUE(log.empty());
}
}  // namespace
