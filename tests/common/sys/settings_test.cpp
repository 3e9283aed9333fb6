#include <gtest/gtest.h>

#include <string>

#include "common/files/ini_file.h"
#include "common/files/info_file.h"
#include "common/system/os_version.h"
#include "common/files/settings.h"
#include "common/files/special_folders.h"
#include "os/file.h"
#include "os/shell.h"
#include "os/shell_link.h"
#include "sys_scratch.h"

using systest::FileExists;
using systest::FolderExists;
using systest::ReadFileText;
using systest::ScratchFolder;

TEST(IniFile, ReadsDefaultsUntilAValueIsWritten) {
  ScratchFolder scratch;
  const std::string file = scratch.Add("test.ini");
  EXPECT_EQ(ReadIniString(file.c_str(), "Display", "Lang", "none"), "none");
  EXPECT_TRUE(WriteIniString(file.c_str(), "Display", "Lang", "DEU"));
  EXPECT_EQ(ReadIniString(file.c_str(), "Display", "Lang", "none"), "DEU");
  EXPECT_EQ(ReadIniString(file.c_str(), "display", "LANG", "none"), "DEU");
  EXPECT_EQ(ReadIniString(file.c_str(), "Display", "Other", "none"), "none");
  EXPECT_EQ(ReadIniString(file.c_str(), "Display", "", "none"), "none");
  EXPECT_TRUE(WriteIniString(file.c_str(), "Display", "Lang", "FRA"));
  EXPECT_EQ(ReadIniString(file.c_str(), "Display", "Lang", ""), "FRA");
  const std::string text = ReadFileText(file);
  EXPECT_NE(text.find("[Display]"), std::string::npos) << text;
  EXPECT_NE(text.find("Lang=FRA"), std::string::npos) << text;
}

TEST(IniFile, AnUnchangedValueIsNotWritten) {
  ScratchFolder scratch;
  // Nothing is stored and nothing changes: the file is not even created.
  const std::string missing = scratch.Add("never.ini");
  EXPECT_TRUE(WriteIniString(missing.c_str(), "Display", "Lang", ""));
  EXPECT_FALSE(FileExists(missing));
  // A value already stored is not written again, so a read-only file does not matter.
  const std::string file = scratch.AddFile("ro.ini", "[Display]\r\nLang=ENG\r\n");
  ASSERT_TRUE(os::SetFileAttributesA(file.c_str(), os::kFileAttributeReadOnly));
  EXPECT_TRUE(WriteIniString(file.c_str(), "Display", "Lang", "ENG"));
}

TEST(IniFile, WritesThatCannotBeMadeFail) {
  ScratchFolder scratch;
  EXPECT_FALSE(WriteIniString((scratch.path() + "\\no folder\\x.ini").c_str(), "Display", "Lang", "DEU"));
  const std::string file = scratch.Add("x.ini");
  EXPECT_FALSE(WriteIniString(file.c_str(), "Display", "Lang", "DEU\r\n[Other]"));
  EXPECT_FALSE(WriteIniString(file.c_str(), "Display", "La=ng", "DEU"));
  EXPECT_FALSE(FileExists(file));
}

TEST(Settings, FolderAndFileLieUnderTheApplicationData) {
  const std::string base = GetSpecialFolder(IsNtFamily() ? os::kCsidlCommonAppData : os::kCsidlAppData);
  EXPECT_EQ(MakerFolder(), base + "\\TAVK");
  EXPECT_EQ(SettingsFolder(), base + "\\TAVK\\Kestovar");
  EXPECT_EQ(SettingsFilePath(), base + "\\TAVK\\Kestovar\\Kestovar.ini");
}

namespace {
// Keeps whatever settings this machine had and puts them back afterwards.
class SettingsFile : public ::testing::Test {
protected:
  SettingsFile()
      : file_(SettingsFilePath()),
        makerExisted_(FolderExists(MakerFolder())),
        folderExisted_(FolderExists(SettingsFolder())),
        fileExisted_(FileExists(file_)),
        saved_(ReadIniString(file_.c_str(), "Display", "Lang", "")) {}
  ~SettingsFile() override {
    if (fileExisted_) {
      WriteIniString(file_.c_str(), "Display", "Lang", saved_.c_str());
      return;
    }
    os::SetFileAttributesA(file_.c_str(), os::kFileAttributeNormal);
    os::DeleteFileA(file_.c_str());
    if (!folderExisted_) os::RemoveDirectoryA(SettingsFolder().c_str());
    if (!makerExisted_) os::RemoveDirectoryA(MakerFolder().c_str());
  }
  std::string file_;
  bool makerExisted_, folderExisted_, fileExisted_;
  std::string saved_;
};
}  // namespace

TEST_F(SettingsFile, LanguageCodeIsStoredAndReadBack) {
  ASSERT_TRUE(WriteLanguageCode("DEU"));
  EXPECT_TRUE(FolderExists(SettingsFolder()));
  EXPECT_EQ(ReadLanguageSetting(), "DEU");
  EXPECT_EQ(ReadIniString(file_.c_str(), "Display", "Lang", ""), "DEU");
  ASSERT_TRUE(WriteLanguageCode("CHT"));
  EXPECT_EQ(ReadLanguageSetting(), "CHT");
}

TEST_F(SettingsFile, OnlyKnownCodesAreStoredOrTaken) {
  for (const char* code : {"XYZ", "deu", "DEUTSCH", "", "DE"}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(WriteLanguageCode(code));
  }
  EXPECT_FALSE(WriteLanguageCode(nullptr));
  ASSERT_TRUE(PrepareSettingsFolder());
  for (const char* stored : {"DEUTSCH", "deu", "..\\x", "XYZ"}) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(WriteIniString(file_.c_str(), "Display", "Lang", stored));
    EXPECT_EQ(ReadLanguageSetting(), "");
  }
}

namespace {
// Keeps an autostart shortcut this machine had and puts it back afterwards.
class Autostart : public ::testing::Test {
protected:
  Autostart() {
    for (const std::string& link : {CommonAutostartLinkPath(), UserAutostartLinkPath()}) {
      if (!link.empty() && FileExists(link)) {
        const std::string copy = scratch_.Add(std::to_string(saved_.size()) + ".lnk");
        EXPECT_TRUE(os::CopyFileA(link.c_str(), copy.c_str(), false));
        saved_.push_back({link, copy});
      }
    }
    DisableAutostart();
  }
  ~Autostart() override {
    DisableAutostart();
    for (const auto& [link, copy] : saved_) os::CopyFileA(copy.c_str(), link.c_str(), false);
  }
  ScratchFolder scratch_;
  std::vector<std::pair<std::string, std::string>> saved_;
};
}  // namespace

TEST_F(Autostart, ShortcutToTheProgramTurnsItOnAndOff) {
  EXPECT_FALSE(IsAutostartEnabled());
  ASSERT_EQ(EnableAutostart(), 0u);
  EXPECT_TRUE(IsAutostartEnabled());
  const std::string link = CommonAutostartLinkPath().empty() ? UserAutostartLinkPath() : CommonAutostartLinkPath();
  ASSERT_TRUE(FileExists(link));
  os::ShellLink read;
  ASSERT_EQ(os::LoadShellLink(link, read), 0u);
  std::string program;
  ASSERT_TRUE(os::GetModuleFileNameA(program));
  EXPECT_EQ(read.target, program);
  EXPECT_EQ(read.workingFolder, program.substr(0, program.rfind('\\')));
  // The show command is not checked here: the shell reads every value but normal, maximised
  // and minimised back as normal. The simulated machine's test checks what is written.
  EXPECT_EQ(read.iconPath, program);
  EXPECT_EQ(read.iconIndex, 0);

  DisableAutostart();
  EXPECT_FALSE(IsAutostartEnabled());
  EXPECT_FALSE(FileExists(link));
}

TEST_F(Autostart, DeletingTheShortcutByHandTurnsItOff) {
  ASSERT_EQ(EnableAutostart(), 0u);
  const std::string link = CommonAutostartLinkPath().empty() ? UserAutostartLinkPath() : CommonAutostartLinkPath();
  ASSERT_TRUE(os::DeleteFileA(link.c_str()));
  EXPECT_FALSE(IsAutostartEnabled());
}

namespace {
// Information files written next to the program for the test, removed afterwards.
class InfoFiles : public ::testing::Test {
protected:
  ~InfoFiles() override {
    for (const std::string& file : written_) os::DeleteFileA(file.c_str());
  }
  void Write(const char* code, const char* chm) {
    const std::string file = InfoFilePath(code);
    ASSERT_FALSE(FileExists(file)) << "an information file is in the way: " << file;
    ASSERT_TRUE(WriteIniString(file.c_str(), "Help", "CHM", chm));
    written_.push_back(file);
  }
  std::vector<std::string> written_;
};
}  // namespace

TEST(InfoFile, NamesLieInTheProgramFolder) {
  std::string program;
  ASSERT_TRUE(os::GetModuleFileNameA(program));
  const std::string folder = program.substr(0, program.rfind('\\') + 1);
  EXPECT_EQ(ProgramFolder(), folder);
  EXPECT_EQ(InfoFilePath(nullptr), folder + "Info.Ini");
  EXPECT_EQ(InfoFilePath("DEU"), folder + "InfoDEU.Ini");
  EXPECT_EQ(InfoFileName("JPN"), "InfoJPN.Ini");
  for (const char* bad : {"..\\x", "de", "DEUX", "D:\\"}) EXPECT_EQ(InfoFilePath(bad), "") << bad;
}

TEST_F(InfoFiles, HelpNameMustBeABareChmName) {
  struct Case {
    const char* stored;
    const char* name;
  };
  const Case cases[] = {
      {"Kestovar.chm", "Kestovar.chm"},    {"Kestovar DE.CHM", "Kestovar DE.CHM"},
      {"..\\..\\Windows\\x.chm", ""},      {"C:\\Windows\\Help\\x.chm", ""},
      {"sub/x.chm", ""},                   {"readme.txt", ""},
      {"x.chm.exe", ""},                   {".chm", ""},
      {"\\\\server\\share\\x.chm", ""},
  };
  Write("DEU", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(WriteIniString(InfoFilePath("DEU").c_str(), "Help", "CHM", c.stored));
    EXPECT_EQ(HelpFileName("DEU"), c.name);
  }
  EXPECT_EQ(HelpFileName("FRA"), "");  // no such file
}

TEST_F(InfoFiles, HelpThatIsNotThereOpensNothing) {
  // Both files name a help file that does not exist: the shell is not asked at all.
  Write(nullptr, "NotShipped.chm");
  Write("DEU", "AlsoMissing.chm");
  EXPECT_FALSE(OpenHelpFile("DEU"));
  EXPECT_FALSE(OpenHelpFile(nullptr));
}
