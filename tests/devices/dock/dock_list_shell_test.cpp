// The dock list's shell change notifications: one registration of the whole desktop,
// recursive, all sources and events, taken back with its item list freed.
#include <gtest/gtest.h>

#include "devices/dock/kestovar_device_list.h"
#include "os/sim/sim_machine.h"
#include "tests/devices/model/sim_disk_fixture.h"

namespace {
constexpr os::Handle kWindow = 0x4321;
constexpr std::uint32_t kMessage = 0x0402;  // WM_USER + 2

class DockListShell : public devtest::SimDiskTest {};

TEST_F(DockListShell, RegistersOnceAndTakesItBack) {
  {
    clKestovarDeviceList list;
    ASSERT_TRUE(list.RegisterShellNotifications(kWindow, kMessage));
    ASSERT_TRUE(list.RegisterShellNotifications(kWindow, kMessage + 1));
    const auto registrations = os::sim::ShellNotifyRegistrations();
    ASSERT_EQ(registrations.size(), 1u);
    const os::sim::ShellNotifyRegistration& r = registrations.begin()->second;
    EXPECT_EQ(registrations.begin()->first, list.shellNotification);
    EXPECT_EQ(r.window, kWindow);
    EXPECT_EQ(r.sources, 0xFF);
    EXPECT_EQ(r.events, 0x7FFFFFFF);
    EXPECT_EQ(r.message, kMessage);
    EXPECT_EQ(r.folder, os::sim::TheMachine().specialFolders.at(0));
    EXPECT_TRUE(r.recursive);

    list.DeregisterShellNotifications();
    EXPECT_TRUE(os::sim::ShellNotifyRegistrations().empty());
    EXPECT_EQ(os::sim::OpenItemLists(), 0u);
    list.DeregisterShellNotifications();

    // Registered again, and left to the list's end to take back.
    ASSERT_TRUE(list.RegisterShellNotifications(kWindow, kMessage));
    EXPECT_EQ(os::sim::ShellNotifyRegistrations().size(), 1u);
  }
  EXPECT_TRUE(os::sim::ShellNotifyRegistrations().empty());
  EXPECT_EQ(os::sim::OpenItemLists(), 0u);
}

struct RefusalCase {
  const char* name;
  bool shellFunctions;
  os::Handle window;
};

class DockListShellRefused : public DockListShell, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DockListShellRefused, NothingIsKeptWhenTheShellRefuses) {
  os::sim::TheMachine().shellFolderFunctions = GetParam().shellFunctions;
  clKestovarDeviceList list;
  EXPECT_FALSE(list.RegisterShellNotifications(GetParam().window, kMessage));
  EXPECT_EQ(list.shellNotification, 0u);
  EXPECT_EQ(list.desktopItems, 0u);
  EXPECT_TRUE(os::sim::ShellNotifyRegistrations().empty());
  EXPECT_EQ(os::sim::OpenItemLists(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shell, DockListShellRefused,
                         ::testing::Values(RefusalCase{"WithoutShellFunctions", false, kWindow},
                                           RefusalCase{"WithoutWindow", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
