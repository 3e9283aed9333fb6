#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/system/os_version.h"
#include "common/system/privileges.h"
#include "common/files/special_folders.h"
#include "common/system/system_error_text.h"
#include "sim_fixture.h"

using simtest::Narrow;
using simtest::Text;

class OsOnSim : public simtest::SimMachine {};

TEST_F(OsOnSim, VersionRecordOfTheMachineDecidesEverything) {
  struct Case {
    const char* what;
    std::uint32_t major, minor;
    std::uint8_t product;
    std::uint16_t architecture;
    bool nativeInfo;
    int kind, arch;
    const char* name;
    bool supported;
  };
  const Case cases[] = {
      {"XP x64", 5, 2, os::kNtWorkstation, os::kProcessorArchitectureAmd64, true, kOsWinXp, kArchX64,
       "Windows XP (x64)", true},
      {"2008 R2", 6, 1, os::kNtServer, os::kProcessorArchitectureAmd64, true, kOsServer2008, kArchX64,
       "Windows Server 2008 (x64)", true},
      {"7 Itanium", 6, 1, os::kNtWorkstation, os::kProcessorArchitectureIa64, true, kOsWin7, kArchItanium,
       "Windows 7 (ia64)", false},
      // Windows 2000 has no GetNativeSystemInfo; it does not need it.
      {"2000", 5, 0, os::kNtServer, os::kProcessorArchitectureIntel, false, kOsWin2000, kArchX86,
       "Windows 2000 Server", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetVersion(os::kPlatformNt, c.major, c.minor, c.product, c.architecture);
    Machine().hasNativeSystemInfo = c.nativeInfo;
    EXPECT_EQ(GetOsKind(), c.kind);
    EXPECT_EQ(GetOsArch(), c.arch);
    EXPECT_EQ(Narrow(GetOsName()), c.name);
    EXPECT_EQ(IsSupportedOs(), c.supported);
  }
}

TEST_F(OsOnSim, WithoutNativeInformationA64BitMachineLooksLikeX86) {
  SetVersion(os::kPlatformNt, 5, 2, os::kNtWorkstation, os::kProcessorArchitectureAmd64);
  Machine().hasNativeSystemInfo = false;
  EXPECT_EQ(GetOsArch(), kArchX86);
}

TEST_F(OsOnSim, AnUndeterminedSystemIsAskedAgainADeterminedOneIsKept) {
  SetVersion(os::kPlatformWindows, 5, 0, 0, os::kProcessorArchitectureIntel);
  EXPECT_EQ(GetOsKind(), kOsUnknown);
  EXPECT_EQ(Narrow(GetOsName()), "This Windows version");
  Machine().version.majorVersion = 4;  // no refresh: an unknown kind asks again
  EXPECT_EQ(GetOsKind(), kOsWin95);
  Machine().version.minorVersion = 10;  // now it is kept
  EXPECT_EQ(GetOsKind(), kOsWin95);
}

TEST_F(OsOnSim, VolumeAccessNeedsAnAdministratorOnNtOnly) {
  EXPECT_TRUE(HasVolumeAccess());
  Machine().administrator = false;
  RefreshOsDescription();
  EXPECT_FALSE(HasVolumeAccess());
  UseWindows98();
  Machine().administrator = false;
  EXPECT_TRUE(HasVolumeAccess());
}

TEST_F(OsOnSim, DriversFolderPerSystem) {
  struct Case {
    const char* what;
    void (OsOnSim::*use)();
    const char* drivers;
  };
  const Case cases[] = {
      {"XP", &OsOnSim::UseWindowsXp, "C:\\Windows\\system32\\drivers"},
      {"Vista x64", &OsOnSim::UseVistaX64, "C:\\Windows\\Sysnative\\drivers"},
      {"XP x64", &OsOnSim::UseWindowsXpX64, "C:\\Windows\\SysWOW64\\drivers"},
      {"98", &OsOnSim::UseWindows98, "C:\\WINDOWS\\system32\\drivers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (this->*c.use)();
    EXPECT_EQ(Text(GetDriversFolder()), c.drivers);
  }
  UseWindows7(os::kProcessorArchitectureIa64);
  EXPECT_EQ(GetDriversFolder(), nullptr);
}

TEST_F(OsOnSim, WideWindowsFolderComesFromTheShellOn9x) {
  UseWindows98();
  Machine().specialFolders[os::kCsidlWindows] = "C:\\WIN98";
  EXPECT_EQ(Narrow(GetWindowsFolderW()), "C:\\WIN98");
  EXPECT_EQ(Text(GetWindowsFolder()), "C:\\WINDOWS");
  EXPECT_EQ(SystemDriveLetter(), 'C');
}

TEST_F(OsOnSim, MissingShellFunctionsGiveNoFolders) {
  Machine().shellFolderFunctions = false;
  EXPECT_EQ(GetSpecialFolder(os::kCsidlCommonAppData), nullptr);
  EXPECT_EQ(GetSpecialFolderW(os::kCsidlCommonAppData), nullptr);
}

TEST_F(OsOnSim, ErrorTextsOfTheSystemAndOfRemoteAccess) {
  BlockPtr<char16_t> denied = GetSystemErrorText(5);
  ASSERT_TRUE(denied);
  EXPECT_EQ(Narrow(denied.get()), "Access is denied.\r\n");
  BlockPtr<char16_t> remote = GetSystemErrorText(650);
  ASSERT_TRUE(remote);
  EXPECT_EQ(Narrow(remote.get()), "The remote access server is not responding.");
}

TEST_F(OsOnSim, PrivilegesAreEnabledAsFarAsTheTokenHoldsThem) {
  ASSERT_TRUE(EnableAllPrivileges());
  std::set<std::string> enabled = os::sim::EnabledPrivileges();
  EXPECT_EQ(enabled.size(), 29u);
  EXPECT_TRUE(enabled.count("SeBackupPrivilege"));
  EXPECT_TRUE(enabled.count("SeLoadDriverPrivilege"));
  ASSERT_TRUE(DisableAllPrivileges());
  EXPECT_TRUE(os::sim::EnabledPrivileges().empty());

  Machine().administrator = false;
  ASSERT_TRUE(EnableAllPrivileges());
  EXPECT_EQ(os::sim::EnabledPrivileges(),
            (std::set<std::string>{"SeChangeNotifyPrivilege", "SeShutdownPrivilege", "SeUndockPrivilege"}));
}
