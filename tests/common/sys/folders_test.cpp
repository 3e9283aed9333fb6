#include <gtest/gtest.h>

#include <string>

#include "common/system/os_version.h"
#include "common/files/shell_items.h"
#include "common/files/special_folders.h"
#include "os/shell.h"
#include "sys_scratch.h"

namespace {
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}
std::string Text(const char* text) { return text ? text : ""; }
}  // namespace

TEST(SpecialFolders, TheFoldersTheProgramsUseExist) {
  for (int csidl : {os::kCsidlCommonAppData, os::kCsidlAppData, os::kCsidlStartup, os::kCsidlCommonStartup,
                    os::kCsidlProgramFiles, os::kCsidlSystem}) {
    SCOPED_TRACE(csidl);
    const std::string folder = Text(GetSpecialFolder(csidl));
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(systest::FolderExists(folder)) << folder;
  }
}

TEST(SpecialFolders, WindowsFolderInBothForms) {
  const std::string windows = Text(GetWindowsFolder());
  ASSERT_GE(windows.size(), 3u);
  EXPECT_EQ(windows[1], ':');
  EXPECT_EQ(SystemDriveLetter(), windows[0] & ~0x20);
  const char16_t* wide = GetWindowsFolderW();
  ASSERT_TRUE(wide);
  std::string narrowed;
  for (; *wide; ++wide) narrowed.push_back(static_cast<char>(*wide));
  EXPECT_EQ(Lower(narrowed), Lower(windows));
  const char16_t* appData = GetSpecialFolderW(os::kCsidlCommonAppData);
  ASSERT_TRUE(appData);
  EXPECT_EQ(appData[1], u':');
}

TEST(SpecialFolders, DriversFolderLiesUnderTheWindowsFolder) {
  const std::string windows = Lower(Text(GetWindowsFolder()));
  const std::string drivers = Lower(Text(GetDriversFolder()));
  ASSERT_FALSE(drivers.empty());
  EXPECT_EQ(drivers.rfind(windows + "\\", 0), 0u) << drivers;
  if (GetOsArch() == kArchX64 && IsVistaOrLater()) {
    EXPECT_EQ(drivers, windows + "\\sysnative\\drivers");
  } else if (GetOsArch() == kArchX86) {
    EXPECT_EQ(drivers, Lower(Text(GetSpecialFolder(os::kCsidlSystem))) + "\\drivers");
  }
}

TEST(ShellItems, DesktopItemListHasAPath) {
  const os::Handle desktop = GetSpecialFolderLocation(0, os::kCsidlDesktop);
  ASSERT_NE(desktop, 0u);
  BlockPtr<char16_t> path = PathFromItemList(desktop);
  ASSERT_TRUE(path);
  EXPECT_NE(path.get()[0], 0);
  FreeItemList(desktop);
  EXPECT_EQ(GetSpecialFolderLocation(0, 0x7FFF), 0u);
}

TEST(ShellItems, IconsOnlyForWhatExists) {
  EXPECT_NE(GetShellIcon(GetWindowsFolder(), false), 0u);
  EXPECT_EQ(GetShellIcon("C:\\no such folder\\no such file.kvx", false), 0u);
}
