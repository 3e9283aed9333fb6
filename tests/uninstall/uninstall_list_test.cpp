// The product's uninstall list: its order, a complete run and what remains afterwards,
// and the bad cases the mended list must withstand.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/system/registry_key.h"
#include "os/file.h"
#include "os/registry.h"
#include "os/service.h"
#include "uninstall/setup_actions.h"
#include "uninstall/setup_codes.h"
#include "uninstall/uninstall_base_sys.h"
#include "uninstall/uninstall_list.h"
#include "uninstall_fixture.h"

using namespace uninstall_test;

namespace {
// One action reduced to what the tests compare: its kind and either its text or the key name of
// its service.
struct Listed {
  std::uint32_t kind;
  std::string text;
};

// Follows the list's children through their next pointers. An action of neither type below is left
// out, so it shows up as a wrong count in the size check.
std::vector<Listed> Contents(const clSetupList& list) {
  std::vector<Listed> out;
  for (clTavkObject* o = list.FirstChild(); o; o = o->next) {
    const auto* item = static_cast<const clSetupItem*>(o);
    if (const auto* t = dynamic_cast<const clSetupTextItem*>(item))
      out.push_back({item->kind, t->Text()});
    else if (const auto* s = dynamic_cast<const clWinSetupUninstallService*>(item))
      out.push_back({item->kind, s->serviceKeyName});
  }
  return out;
}

class UninstallListTest : public Installed {
protected:
  UninstallListTest() { Install(); }
  // Does one whole uninstall with a new list: build, run, finish. A failed build skips the run,
  // and FinishUninstall() follows only a result of 0, so a cancelled run leaves the registry
  // entries. cancelAfter counts progress calls; 0 means no cancel.
  std::uint32_t RunOnce(int cancelAfter = 0) {
    clUninstallList list;
    list.clock = &clock;
    int steps = 0;
    list.onProgress = [&](const clUninstallList& l) {
      // The callback gets the list as const, yet the cancel flag has to be set on it, hence the
      // cast. Steps are counted only when a cancel is wanted, and the comparison holds just once.
      if (cancelAfter && ++steps == cancelAfter) const_cast<clUninstallList&>(l).cancelRequested = true;
    };
    std::uint32_t result = BuildUninstallList(list);
    if (result == 0) result = list.Run();
    // Copied out because the list is gone when this method returns.
    restart = list.restartNeeded;
    if (result == 0) FinishUninstall(list);
    return result;
  }
public:
  // These two are public because the rows of BadCases reach them through a UninstallListTest
  // reference. The test body is a derived class, and protected members are not accessible from it
  // that way.
  bool restart = false;
  int stopsBefore = 0;
};
}  // namespace

TEST_F(UninstallListTest, TheListHoldsEveryActionInItsOrder) {
  clUninstallList list;
  ASSERT_EQ(BuildUninstallList(list), 0u);
  EXPECT_TRUE(list.continueOnError);
  const std::string in = std::string(kInstall) + "\\";
  const std::string group = std::string(kCommonPrograms) + "\\Kestovar\\";
  // Kind 2 carries a file, 3 a folder and 11 the service. Files come before the folder that holds
  // them, and Uninstall.exe goes almost last, so an interrupted run can be started again. A help
  // file stands just before the information file that names it: KestovarDE.chm before InfoDEU.Ini.
  // Information files that were never installed are listed too.
  const std::vector<Listed> expected = {
      {1, "Kestovar"},
      {7, "Kestovar"},
      {2, std::string(kCommonStartup) + "\\Kestovar.LNK"},
      {2, std::string(kUserStartup) + "\\Kestovar.LNK"},
      {2, std::string(kCommonDesktop) + "\\Kestovar.LNK"},
      {2, group + "Kestovar.LNK"},
      {2, in + "Kestovar.exe"},
      {2, in + "Kestovar.chm"},
      {2, in + "Info.Ini"},
      // The tables in their stored order; the help file named twice is listed once.
      {2, in + "InfoENG.Ini"},
      {2, in + "InfoCHT.Ini"},
      {2, in + "InfoCHS.Ini"},
      {2, in + "InfoJPN.Ini"},
      {2, in + "InfoKOR.Ini"},
      {2, in + "InfoFRA.Ini"},
      {2, in + "KestovarDE.chm"},
      {2, in + "InfoDEU.Ini"},
      {2, in + "InfoRUS.Ini"},
      {11, "ZARARORA"},
      {2, group + "Uninstall.LNK"},
      {3, std::string(kCommonPrograms) + "\\Kestovar"},
      {2, in + "Uninstall.exe"},
      {3, kInstall},
  };
  const std::vector<Listed> actual = Contents(list);
  // An ASSERT, because the loop reads both lists with the same index and would run past the end of
  // a shorter one.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].kind, expected[i].kind) << i;
    EXPECT_EQ(actual[i].text, expected[i].text) << i;
  }
}

TEST_F(UninstallListTest, ACompleteRunLeavesExactlyWhatShouldRemain) {
  ASSERT_EQ(RunOnce(), 0u);
  EXPECT_FALSE(restart);
  const char* gone[] = {"C:\\Program Files\\Kestovar", kDriverFile, kCommonStartup, kUserStartup};
  EXPECT_FALSE(Has(gone[0]));
  EXPECT_FALSE(Has(gone[1]));
  EXPECT_FALSE(Has(std::string(kCommonStartup) + "\\Kestovar.LNK"));
  EXPECT_FALSE(Has(std::string(kUserStartup) + "\\Kestovar.LNK"));
  EXPECT_FALSE(Has(std::string(kCommonDesktop) + "\\Kestovar.LNK"));
  EXPECT_FALSE(Has(std::string(kCommonPrograms) + "\\Kestovar"));
  // Install() leaves one service, the driver, so an empty list means that it was deleted outright
  // and not just marked for it.
  EXPECT_TRUE(os::sim::Services().empty());
  EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, kServiceKey));
  EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, kUninstallEntry));
  EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, "Software\\TAVK\\Kestovar"));
  // This product held the only use mark under the driver's key. With that mark gone nobody uses
  // the driver, and the whole key goes along.
  EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, "Software\\TAVK\\ZARARORA"));
  EXPECT_FALSE(HasValue(os::kHkeyLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Kestovar"));
  // What stays: the settings with the copy, the maker's folders and key.
  EXPECT_TRUE(Has(std::string(kSettings) + "\\Kestovar.ini"));
  EXPECT_TRUE(Has(CopyPath()));
  EXPECT_TRUE(Has("C:\\ProgramData\\TAVK\\Tmp"));
  EXPECT_TRUE(HasKey(os::kHkeyLocalMachine, "Software\\TAVK"));
  // A second run finds nothing to do and completes.
  EXPECT_EQ(RunOnce(), 0u);
  EXPECT_FALSE(restart);
}

TEST_F(UninstallListTest, WithoutAnUninstallEntryTheFolderIsUnderProgramFiles) {
  // Without the entry the folder comes from the Program Files path. SetString() then creates the
  // key anew, and the folder is whatever precedes the last backslash of the registered path, here
  // without quotes and on another drive.
  DeleteRegistryKey(os::kHkeyLocalMachine, kUninstallEntry);
  EXPECT_EQ(InstallationFolder(), "C:\\Program Files\\Kestovar");
  SetString(os::kHkeyLocalMachine, kUninstallEntry, "UninstallString", "D:\\Tools\\K\\Uninstall.exe");
  EXPECT_EQ(InstallationFolder(), "D:\\Tools\\K");
}

// Each row plants one fault, runs the list to its end and checks that the fault did no harm.
TEST_F(UninstallListTest, BadCases) {
  // plant runs after a new Install() and check after the run, so a row describes only its
  // difference from a normal uninstall.
  struct Case {
    const char* name;
    std::function<void(UninstallListTest&)> plant;
    std::function<void(UninstallListTest&, std::uint32_t result)> check;
  };
  // Lies outside all folders of the product; each planted help name below leads to it.
  const std::string victim = "C:\\victim.txt";
  const std::string otherDriver = "C:\\Windows\\system32\\drivers\\other.sys";
  const Case cases[] = {
      {"an information file names a path outside",
       [&](UninstallListTest&) {
         Put(victim, "keep");
         // Two levels up from C:\Program Files\Kestovar is C:\, so this relative name reaches the
         // victim. The next file names it by its absolute path.
         Put(std::string(kInstall) + "\\Info.Ini", "[Help]\r\nCHM=..\\..\\victim.txt\r\n");
         Put(std::string(kInstall) + "\\InfoFRA.Ini", "[Help]\r\nCHM=C:\\victim.txt\r\n");
         // The folder of the running copy lies four levels below C:\, hence four steps up. It is
         // planted as well, in case the information file beside the running program is read.
         Put(std::string(kSettings) + "\\Uninstall.0000CAFE\\Info.Ini", "[Help]\r\nCHM=..\\..\\..\\..\\victim.txt\r\n");
       },
       [&](UninstallListTest&, std::uint32_t r) {
         EXPECT_EQ(r, 0u);
         EXPECT_TRUE(Has(victim));
       }},
      {"a service of the maker's name runs another binary",
       [&](UninstallListTest&) {
         Put(otherDriver, "someone else's");
         os::sim::SimService foreign;
         // Same service name, different binary: the name alone must not be enough to stop or
         // delete a service.
         foreign.binaryPath = "\\SystemRoot\\System32\\drivers\\other.sys";
         foreign.state = os::kServiceRunning;
         os::sim::AddService("ZARARORA", foreign);
       },
       [&](UninstallListTest& t, std::uint32_t r) {
         EXPECT_EQ(r, 0u);
         // An ASSERT, because at() below throws when the service is missing.
         ASSERT_EQ(os::sim::Services().count("ZARARORA"), 1u);
         EXPECT_FALSE(os::sim::Services().at("ZARARORA").markedForDelete);
         // The count of stop requests is a running total, so it is compared with the value taken
         // just before the run.
         EXPECT_EQ(os::sim::ServiceStopRequests(), t.stopsBefore);
         EXPECT_TRUE(Has(otherDriver));
         // The maker's driver file also stays: with the service judged foreign, the whole driver
         // part is left alone.
         EXPECT_TRUE(Has(kDriverFile));
         EXPECT_TRUE(HasKey(os::kHkeyLocalMachine, kServiceKey));
         EXPECT_FALSE(t.restart);
       }},
      {"a file in the installation folder is in use",
       [&](UninstallListTest&) {
         const std::string f = std::string(kInstall) + "\\Kestovar.exe";
         // The handle stays open during the run and shares reading only, so the file cannot be
         // deleted.
         os::CreateFileA(f.c_str(), os::kGenericRead, os::kFileShareRead, os::kOpenExisting, 0);
       },
       [&](UninstallListTest& t, std::uint32_t r) {
         // A file in use does not fail the run. It is put down for deletion at the restart, the
         // restart flag is set, and the remaining files and the uninstall entry are removed as
         // usual.
         EXPECT_EQ(r, 0u);
         EXPECT_TRUE(Has(std::string(kInstall) + "\\Kestovar.exe"));
         EXPECT_TRUE(t.restart);
         const auto later = os::sim::RestartDeletes();
         EXPECT_NE(std::find(later.begin(), later.end(), std::string(kInstall) + "\\Kestovar.exe"), later.end());
         EXPECT_FALSE(Has(std::string(kInstall) + "\\Info.Ini"));
         EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, kUninstallEntry));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a complete installation, because the run of the row before has removed it.
    Install();
    c.plant(*this);
    stopsBefore = os::sim::ServiceStopRequests();
    // RunOnce() is an argument and so has finished before check begins; the restart flag that a
    // check reads belongs to this run.
    c.check(*this, RunOnce());
  }
}

TEST_F(UninstallListTest, ACancelledRunKeepsTheEntriesAndASecondRunCompletes) {
  // The third progress call comes long before the end of the list, so Uninstall.exe is still there
  // and the kept entry still leads to it.
  EXPECT_EQ(RunOnce(3), kSetupCancelled);
  EXPECT_TRUE(HasKey(os::kHkeyLocalMachine, kUninstallEntry));
  EXPECT_TRUE(HasKey(os::kHkeyLocalMachine, "Software\\TAVK\\Kestovar"));
  EXPECT_TRUE(Has(std::string(kInstall) + "\\Uninstall.exe"));
  // A second run builds its list anew. Files that the cancelled run already removed are listed
  // again and must count as done.
  EXPECT_EQ(RunOnce(), 0u);
  EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, kUninstallEntry));
  EXPECT_FALSE(Has(kInstall));
}
