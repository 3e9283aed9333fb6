#include <gtest/gtest.h>

#include <string>

#include "common/system/os_version.h"
#include "common/system/privileges.h"
#include "common/system/system_error_text.h"
#include "os/system_info.h"

namespace {
struct VersionCase {
  const char* what;
  std::uint32_t platform, major, minor;
  std::uint8_t productType;
  std::uint16_t architecture;
  int kind, arch;
  bool server;
  const char16_t* name;
  bool supported;
};

constexpr std::uint16_t kX86 = os::kProcessorArchitectureIntel;
constexpr std::uint16_t kAmd64 = os::kProcessorArchitectureAmd64;
constexpr std::uint16_t kIa64 = os::kProcessorArchitectureIa64;
constexpr std::uint8_t kWs = os::kNtWorkstation;
constexpr std::uint8_t kDc = os::kNtDomainController;
constexpr std::uint8_t kSrv = os::kNtServer;
constexpr std::uint32_t k9x = os::kPlatformWindows;
constexpr std::uint32_t kNt = os::kPlatformNt;

const VersionCase kCases[] = {
    {"95", k9x, 4, 0, 0, kX86, kOsWin95, kArchX86, false, u"Windows 95", false},
    {"98", k9x, 4, 10, 0, kX86, kOsWin98, kArchX86, false, u"Windows 98", false},
    {"ME", k9x, 4, 90, 0, kX86, kOsWinMe, kArchX86, false, u"Windows ME", false},
    {"9x major 5", k9x, 5, 0, 0, kX86, kOsUnknown, kArchOther, false, u"This Windows version", false},
    {"NT 3.51 ignores the product type", kNt, 3, 51, kSrv, kX86, kOsWinNt, kArchX86, false, u"Windows NT", false},
    {"NT 4 server", kNt, 4, 0, kSrv, kX86, kOsWinNt, kArchX86, true, u"Windows NT Server", false},
    {"2000 on any processor", kNt, 5, 0, kWs, kIa64, kOsWin2000, kArchX86, false, u"Windows 2000", true},
    {"2000 server", kNt, 5, 0, kSrv, kX86, kOsWin2000, kArchX86, true, u"Windows 2000 Server", true},
    {"XP", kNt, 5, 1, kWs, kX86, kOsWinXp, kArchX86, false, u"Windows XP", true},
    {"XP x64 is 5.2 workstation", kNt, 5, 2, kWs, kAmd64, kOsWinXp, kArchX64, false, u"Windows XP (x64)", true},
    {"2003", kNt, 5, 2, kSrv, kX86, kOsServer2003, kArchX86, true, u"Windows Server 2003", true},
    {"2003 Itanium", kNt, 5, 2, kSrv, kIa64, kOsServer2003, kArchItanium, true, u"Windows Server 2003 (ia64)", false},
    {"2003 domain controller", kNt, 5, 2, kDc, kX86, kOsWinXp, kArchX86, false, u"Windows XP", true},
    {"Vista x64", kNt, 6, 0, kWs, kAmd64, kOsVista, kArchX64, false, u"Windows Vista (x64)", true},
    {"2008", kNt, 6, 0, kSrv, kX86, kOsServer2008, kArchX86, true, u"Windows Server 2008", true},
    {"2008 R2 is 6.1 server", kNt, 6, 1, kSrv, kAmd64, kOsServer2008, kArchX64, true, u"Windows Server 2008 (x64)",
     true},
    {"7", kNt, 6, 1, kWs, kX86, kOsWin7, kArchX86, false, u"Windows 7", true},
    {"7 Itanium", kNt, 6, 1, kWs, kIa64, kOsWin7, kArchItanium, false, u"Windows 7 (ia64)", false},
    {"7 on another processor", kNt, 6, 1, kWs, 5, kOsWin7, kArchOther, false, u"Windows 7", false},
    {"later workstation", kNt, 10, 0, kWs, kAmd64, kOsWin7, kArchX64, false, u"Windows 7 (x64)", true},
    {"later server", kNt, 10, 0, kSrv, kAmd64, kOsServer2008, kArchX64, true, u"Windows Server 2008 (x64)", true},
    {"Win32s", os::kPlatformWin32s, 3, 10, 0, kX86, kOsUnknown, kArchOther, false, u"This Windows version", false},
};

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
  return out;
}
}  // namespace

TEST(OsVersion, VersionRecordsClassifyAndName) {
  for (const VersionCase& c : kCases) {
    SCOPED_TRACE(c.what);
    os::OsVersionInfo v;
    v.platformId = c.platform;
    v.majorVersion = c.major;
    v.minorVersion = c.minor;
    v.productType = c.productType;
    const OsDescription d = DescribeOs(v, c.architecture);
    EXPECT_EQ(d.osKind, c.kind);
    EXPECT_EQ(d.osArch, c.arch);
    EXPECT_EQ(d.isServer, c.server);
    EXPECT_EQ(Narrow(GetOsName(d)), Narrow(c.name));
    EXPECT_EQ(IsSupportedOs(d), c.supported);
  }
}

TEST(OsVersion, ThisSystemIsDeterminedAndConsistent) {
  const OsDescription& d = GetOsDescription();
  ASSERT_NE(d.osKind, kOsUnknown);
  EXPECT_TRUE(IsNtFamily());
  EXPECT_EQ(GetOsKind(), d.osKind);
  EXPECT_EQ(Narrow(GetOsName()), Narrow(GetOsName(d)));
  EXPECT_EQ(IsSupportedOs(), IsSupportedOs(d));
  EXPECT_EQ(IsVistaOrLater(), d.osKind >= kOsVista);
  // The architecture is the machine's, not the 32-bit process's.
  os::SystemInfo info;
  GetNativeArchInfo(info);
  if (d.osKind >= kOsWinXp) {
    const int expected = info.processorArchitecture == os::kProcessorArchitectureAmd64 ? kArchX64
                         : info.processorArchitecture == os::kProcessorArchitectureIntel ? kArchX86
                                                                                         : GetOsArch();
    EXPECT_EQ(GetOsArch(), expected);
  }
  // 64-bit Windows has a WOW64 system folder; 32-bit Windows has none.
  EXPECT_EQ(GetWow64SystemFolder() != nullptr, Is64BitWindows());
}

TEST(OsVersion, SystemErrorTextComesFromTheSystem) {
  BlockPtr<char16_t> denied = GetSystemErrorText(5);
  ASSERT_TRUE(denied);
  EXPECT_GT(Narrow(denied.get()).size(), 5u);
  EXPECT_FALSE(GetSystemErrorText(0x2BADF00D));
}

TEST(OsVersion, PrivilegesSwitchWithAnOpenToken) {
  EXPECT_TRUE(EnableAllPrivileges());
  EXPECT_TRUE(DisableAllPrivileges());
}
