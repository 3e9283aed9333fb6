#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/system/acl_layout.h"
#include "base/byte_order.h"
#include "common/files/info_file.h"
#include "common/files/ini_file.h"
#include "common/texts/language_list.h"
#include "common/files/settings.h"
#include "common/system/users_access.h"
#include "os/file.h"
#include "os/resources.h"
#include "os/security.h"
#include "os/shell_link.h"
#include "os/sim/resources.h"
#include "sim_fixture.h"

namespace {
bool IsFile(const std::string& path) {
  const std::uint32_t a = os::GetFileAttributesA(path.c_str());
  return a != os::kInvalidFileAttributes && !(a & os::kFileAttributeDirectory);
}

void Touch(const std::string& path) {
  const os::Handle h = os::CreateFileA(path.c_str(), os::kGenericWrite, 0, os::kCreateAlways, 0);
  ASSERT_NE(h, os::kInvalidHandle) << path;
  os::CloseHandle(h);
}

// Explicit (not inherited) entries of a list for the Users group, as (mask) values.
std::vector<std::uint32_t> ExplicitUsersEntries(const os::FileDacl& dacl) {
  std::vector<std::uint32_t> masks;
  if (!dacl.present) return masks;
  std::size_t at = acl::kHeaderSize;
  for (std::size_t i = 0; i < le16(dacl.acl, acl::kAceCount); ++i) {
    const std::size_t size = le16(dacl.acl, at + ace::kSize);
    const bool users = size == ace::kSid + sizeof kUsersSid &&
                       std::equal(std::begin(kUsersSid), std::end(kUsersSid), dacl.acl.begin() + at + ace::kSid);
    if (users && !(dacl.acl[at + ace::kFlags] & ace::kInheritedFlag)) masks.push_back(le32(dacl.acl, at + ace::kMask));
    at += size;
  }
  return masks;
}

os::FileDacl DaclOf(const std::string& path) {
  os::FileDacl dacl;
  EXPECT_TRUE(os::GetFileDacl(path.c_str(), dacl)) << path;
  return dacl;
}
}  // namespace

class SettingsOnSim : public simtest::SimMachine {};

TEST_F(SettingsOnSim, NtKeepsSettingsForEveryUser9xPerUser) {
  EXPECT_EQ(SettingsFolder(), "C:\\ProgramData\\TAVK\\Kestovar");
  Machine().specialFolders.erase(os::kCsidlCommonAppData);
  EXPECT_EQ(SettingsFolder(), "C:\\Users\\User\\AppData\\Roaming\\TAVK\\Kestovar");
  UseWindows98();
  EXPECT_EQ(SettingsFolder(), "C:\\WINDOWS\\Application Data\\TAVK\\Kestovar");
  EXPECT_EQ(SettingsFilePath(), "C:\\WINDOWS\\Application Data\\TAVK\\Kestovar\\Kestovar.ini");
}

TEST_F(SettingsOnSim, ReadingCreatesNothing) {
  EXPECT_EQ(ReadLanguageSetting(), "");
  EXPECT_EQ(os::GetFileAttributesA(SettingsFolder().c_str()), os::kInvalidFileAttributes);
  EXPECT_EQ(os::GetFileAttributesA(MakerFolder().c_str()), os::kInvalidFileAttributes);
}

TEST_F(SettingsOnSim, OnlyTheSettingsFileIsOpenedToTheUsers) {
  ASSERT_TRUE(WriteLanguageCode("JPN"));
  const os::FileDacl file = DaclOf(SettingsFilePath());
  EXPECT_EQ(ExplicitUsersEntries(file), std::vector<std::uint32_t>{kModifyAccess});
  EXPECT_EQ(file.control & (os::kSeDaclAutoInherited | os::kSeDaclAutoInheritReq),
            os::kSeDaclAutoInherited | os::kSeDaclAutoInheritReq);
  EXPECT_TRUE(ExplicitUsersEntries(DaclOf(SettingsFolder())).empty());
  EXPECT_TRUE(ExplicitUsersEntries(DaclOf(MakerFolder())).empty());
}

TEST_F(SettingsOnSim, GrantKeepsProtectionAndNeedsTheRightToChange) {
  const std::string file = "C:\\ProgramData\\shared.ini";
  Touch(file);
  os::FileDacl dacl = DaclOf(file);
  ASSERT_TRUE(os::SetFileDacl(file.c_str(), dacl.acl, os::kSeDaclProtected | os::kSeDaclAutoInherited,
                              os::kSeDaclProtected));
  ASSERT_EQ(GrantUsersAccess(file.c_str()), 0);
  EXPECT_TRUE(DaclOf(file).control & os::kSeDaclProtected);

  Machine().securityControlFunction = false;  // Windows NT 4 has no SetSecurityDescriptorControl
  ASSERT_EQ(GrantUsersAccess(file.c_str()), 0);
  EXPECT_FALSE(DaclOf(file).control & os::kSeDaclProtected);
  EXPECT_EQ(ExplicitUsersEntries(DaclOf(file)).size(), 1u);

  EXPECT_EQ(GrantUsersAccess("C:\\ProgramData\\missing.ini"), static_cast<std::int32_t>(os::kErrorFileNotFound));
  Touch("C:\\Windows\\system.ini");
  Machine().administrator = false;
  EXPECT_EQ(GrantUsersAccess("C:\\Windows\\system.ini"), static_cast<std::int32_t>(os::kErrorAccessDenied));
}

TEST_F(SettingsOnSim, NoAccessListsOn9x) {
  UseWindows98();
  ASSERT_TRUE(WriteLanguageCode("DEU"));
  EXPECT_EQ(ReadLanguageSetting(), "DEU");
  EXPECT_TRUE(ExplicitUsersEntries(DaclOf(SettingsFilePath())).empty());
}

TEST_F(SettingsOnSim, TheCurrentLanguageIsWhatGetsStored) {
  // Two tables the way the program carries them: UTF-16LE lines after a byte-order mark.
  const auto table = [](const std::u16string& text) {
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    for (char16_t c : text) {
      bytes.push_back(static_cast<std::uint8_t>(c));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
  };
  const std::vector<std::uint8_t> english = table(u"20001\tEnglish\r\n");
  const std::vector<std::uint8_t> german = table(u"20001\tDeutsch\r\n");
  const os::ResourceBlob blobs[] = {{"BINRES", 21000, english.data(), static_cast<std::uint32_t>(english.size())},
                                    {"BINRES", 21006, german.data(), static_cast<std::uint32_t>(german.size())}};
  os::sim::SetProgramResources(blobs);
  ASSERT_TRUE(LoadLanguageTables());
  ASSERT_TRUE(SelectLanguage("DEU"));
  EXPECT_TRUE(WriteLanguageSetting());
  EXPECT_EQ(ReadIniString(SettingsFilePath().c_str(), "Display", "Lang", ""), "DEU");
  ReleaseLanguageTables();
  os::sim::SetProgramResources({});
  EXPECT_FALSE(WriteLanguageSetting());  // no list, no code
  EXPECT_EQ(ReadLanguageSetting(), "DEU");
}

TEST_F(SettingsOnSim, ShortcutStartsTheProgramHidden) {
  ASSERT_EQ(EnableAutostart(), 0u);
  const std::string link = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\Kestovar.LNK";
  EXPECT_EQ(CommonAutostartLinkPath(), link);
  os::ShellLink read;
  ASSERT_EQ(os::LoadShellLink(link, read), 0u);
  EXPECT_EQ(read.target, Machine().modulePath);
  EXPECT_EQ(read.workingFolder, "C:\\Program Files (x86)\\Kestovar");
  EXPECT_EQ(read.showCommand, os::kSwHide);
  // Windows matches file names ignoring case; so does the check.
  EXPECT_TRUE(IsFile("c:\\programdata\\microsoft\\windows\\start menu\\programs\\startup\\kestovar.lnk"));
}

TEST_F(SettingsOnSim, AUserWithoutRightsGetsTheirOwnStartupShortcut) {
  Machine().administrator = false;
  ASSERT_EQ(EnableAutostart(), 0u);
  EXPECT_FALSE(IsFile(CommonAutostartLinkPath()));
  EXPECT_TRUE(IsFile(UserAutostartLinkPath()));
  EXPECT_TRUE(IsAutostartEnabled());
  DisableAutostart();
  EXPECT_FALSE(IsAutostartEnabled());
}

TEST_F(SettingsOnSim, StartupFolderMadeWhenMissing) {
  Machine().specialFolders[os::kCsidlCommonStartup] = "C:\\ProgramData\\Startup Elsewhere\\Deeper";
  ASSERT_EQ(EnableAutostart(), 0u);
  EXPECT_TRUE(IsFile("C:\\ProgramData\\Startup Elsewhere\\Deeper\\Kestovar.LNK"));
}

TEST_F(SettingsOnSim, On9xTheUsersStartupFolderIsUsed) {
  UseWindows98();
  EXPECT_EQ(CommonAutostartLinkPath(), "");
  ASSERT_EQ(EnableAutostart(), 0u);
  EXPECT_TRUE(IsFile("C:\\WINDOWS\\Start Menu\\Programs\\StartUp\\Kestovar.LNK"));
  EXPECT_TRUE(IsAutostartEnabled());
}

class HelpOnSim : public simtest::SimMachine {
protected:
  std::string folder = "C:\\Program Files (x86)\\Kestovar\\";
  void Info(const char* code, const char* chm) {
    ASSERT_TRUE(WriteIniString(InfoFilePath(code).c_str(), "Help", "CHM", chm));
  }
};

TEST_F(HelpOnSim, LanguageHelpFirstThenTheCommonOne) {
  Info(nullptr, "Kestovar.chm");
  Info("DEU", "KestovarDE.chm");
  Touch(folder + "Kestovar.chm");
  ASSERT_TRUE(OpenHelpFile("DEU"));  // KestovarDE.chm is not there
  Touch(folder + "KestovarDE.chm");
  ASSERT_TRUE(OpenHelpFile("DEU"));
  const auto& log = Machine().shellExecuteLog;
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].file, folder + "Kestovar.chm");
  EXPECT_EQ(log[1].file, folder + "KestovarDE.chm");
  for (const auto& call : log) {
    EXPECT_EQ(call.verb, "open");
    EXPECT_EQ(call.show, os::kSwShowNormal);
  }
}

TEST_F(HelpOnSim, NamesReachingOutOfTheProgramFolderOpenNothing) {
  Touch("C:\\Windows\\evil.chm");
  Info(nullptr, "..\\..\\Windows\\evil.chm");
  Info("DEU", "C:\\Windows\\evil.chm");
  EXPECT_FALSE(OpenHelpFile("DEU"));
  EXPECT_TRUE(Machine().shellExecuteLog.empty());
}

TEST_F(HelpOnSim, NoHelpNamedOpensTheProgramFolder) {
  ASSERT_TRUE(OpenHelpFile("ENG"));
  Info(nullptr, "");
  Info("DEU", "KestovarDE.chm");  // named, but not installed
  ASSERT_TRUE(OpenHelpFile("DEU"));
  const auto& log = Machine().shellExecuteLog;
  ASSERT_EQ(log.size(), 2u);
  for (const auto& call : log) EXPECT_EQ(call.file, folder);
}

TEST_F(HelpOnSim, ANamedHelpFileThatIsMissingOpensNothing) {
  Info(nullptr, "Kestovar.chm");
  EXPECT_FALSE(OpenHelpFile("DEU"));
  EXPECT_TRUE(Machine().shellExecuteLog.empty());
}
