// Start-up and the commands around it on the simulated machine: the loading form while
// the steps run, Help with the installation's information files, the notice and restart
// offer when the disks cannot be opened, the second start, and an error that names its
// disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/ini_file.h"
#include "common/system/os_version.h"
#include "common/texts/language_list.h"
#include "os/file.h"
#include "os/sim/devices/sim_disks.h"
#include "os/shell.h"
#include "os/sim/sim_machine.h"
#include "tests/app/app_rig.h"

namespace {
using namespace apptest;

// Starts the program on a simulated machine whose Windows version, rights and driver a test sets
// beforehand, then checks windows, painted texts and the log of shell calls. RefreshOsDescription
// follows such a change, before the program starts, so that the program goes by the new values.
// Files put into the program's folder are noted in written_ and deleted again, as the machine and
// its files are shared by the tests. The constant is the error the failing disk of the last test
// reports.
constexpr std::uint32_t kErrorIoDevice = 1117;

class StartUp : public AppFlow {
protected:
  void TearDown() override {
    for (const std::string& f : written_) os::DeleteFileA(f.c_str());
    os::sim::SetPopupMenuAnswer(-1);
    AppFlow::TearDown();
    // The rights test ends with both of these off. They are put back after the program has been
    // taken down, and the description is refreshed last so that it matches them.
    os::sim::TheMachine().administrator = true;
    os::sim::SetProxyDriverInstalled(true);
    RefreshOsDescription();
  }

  std::string Folder() const {
    const std::string& program = os::sim::TheMachine().modulePath;
    // The backslash is kept, so a file name can be appended directly: C:\Dir\Program.exe gives
    // C:\Dir\. A path without a backslash gives an empty folder, as npos + 1 wraps to 0.
    return program.substr(0, program.rfind('\\') + 1);
  }
  void WriteFile(const std::string& name) {
    const std::string path = Folder() + name;
    // An empty file is enough, as the tests need it to exist and not to hold anything. An existing
    // file of that name is emptied.
    const os::Handle h = os::CreateFileA(path.c_str(), os::kGenericWrite, 0, os::kCreateAlways, 0);
    ASSERT_NE(h, os::kInvalidHandle) << path;
    os::CloseHandle(h);
    written_.push_back(path);
  }
  void WriteInfo(const std::string& name, const char* help) {
    const std::string path = Folder() + name;
    // Writes the key the program takes the help file's name from; the help file itself is made
    // separately, so a case can name one that is not there.
    ASSERT_TRUE(WriteIniString(path.c_str(), "Help", "CHM", help)) << path;
    written_.push_back(path);
  }
  std::vector<os::sim::ShellExecuteCall> ShellLog() const { return os::sim::TheMachine().shellExecuteLog; }

  std::vector<std::string> written_;
};

// Shown texts of every window on the screen.
std::vector<std::u16string> PaintedTexts() {
  std::vector<std::u16string> texts;
  for (const os::sim::GuiWindow& w : os::sim::GuiWindows())
    for (const os::sim::DrawCall& d : w.lastPaint)
      if (d.kind == os::sim::DrawCall::Kind::kText) texts.push_back(d.text);
  return texts;
}

// Compares whole strings, so a text drawn in several pieces or with anything added is not found.
bool Painted(const std::u16string& text) {
  for (const std::u16string& t : PaintedTexts())
    if (t == text) return true;
  return false;
}

TEST_F(StartUp, TheLoadingFormShowsWhileTheStepsRun) {
  // An unsupported system stops start-up at the system check, with the splash still up
  // at the value of that step.
  os::sim::TheMachine().version.platformId = os::kPlatformWindows;
  // Version 4.10 on this platform is Windows 98, the name the message must show.
  os::sim::TheMachine().version.majorVersion = 4;
  os::sim::TheMachine().version.minorVersion = 10;
  RefreshOsDescription();
  int progressAtMessage = -1;
  bool splashShown = false, splashPainted = false;
  os::sim::SetIdleHook([&] {
    TFormMsgDialog* d = MessageDialog();
    // The hook is also called in other waits, so it does nothing until the message box is up and
    // modal.
    if (!d || !d->Visible() || !d->IsModal()) return;
    messages_.push_back(d->messageLabel->Caption());
    clMainPageList* c = MainController();
    // Start-up has not finished here, so the controller and its loading form are fetched at this
    // moment and may be null.
    if (c && c->loadingForm) {
      progressAtMessage = c->loadingForm->Progress();
      splashShown = c->loadingForm->Visible() && os::IsWindowShown(c->loadingForm->Handle());
      splashPainted = Painted(u"Loading ...");
    }
    // Answers the box, and only after the splash has been looked at: start-up goes on, and ends,
    // once the box closes.
    os::sim::PressKey(os::kVkReturn);
  });
  EXPECT_FALSE(program_.Start());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(Narrow(messages_[0]), "Kestovar does not support Windows 98 !");
  // The initial -1 would remain if no loading form had been there during the message.
  EXPECT_EQ(progressAtMessage, 10);
  EXPECT_TRUE(splashShown);
  EXPECT_TRUE(splashPainted);
}

TEST_F(StartUp, TheLoadingFormIsGoneOnceTheWindowHasHiddenItself) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_TRUE(c_->initialised);
  EXPECT_EQ(c_->loadingForm, nullptr);
  EXPECT_FALSE(Painted(u"Loading ..."));
}

TEST_F(StartUp, HelpOpensTheLanguagesFileElseTheCommonOneFromTheInstallationFolder) {
  struct Case {
    const char* what;
    const char* languageInfo;  // InfoDEU.Ini's help file; none: no such file
    bool languageFileThere;
    const char* commonInfo;    // Info.Ini's
    const char* opened;        // none: nothing asked of the shell
  } cases[] = {
      {"the language's file", "KestovarDEU.chm", true, "Kestovar.chm", "KestovarDEU.chm"},
      {"the language's file missing", "KestovarDEU.chm", false, "Kestovar.chm", "Kestovar.chm"},
      {"no information file of the language", nullptr, false, "Kestovar.chm", "Kestovar.chm"},
      {"a path out of the folder", nullptr, false, "..\\..\\Windows\\evil.chm", nullptr},
      {"no information file at all: the folder", nullptr, false, nullptr, ""},
  };
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // Makes InfoDEU.Ini the first information file to be asked, before the common Info.Ini.
  ASSERT_TRUE(SelectLanguage("DEU"));
  c_->ShowMainWindow();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The cases differ in which files are missing, so the previous case's files must go first: the
    // second case would otherwise still find KestovarDEU.chm from the first.
    for (const std::string& f : written_) os::DeleteFileA(f.c_str());
    written_.clear();
    if (k.languageInfo) {
      ASSERT_NO_FATAL_FAILURE(WriteInfo("InfoDEU.Ini", k.languageInfo));
    }
    if (k.languageInfo && k.languageFileThere) {
      ASSERT_NO_FATAL_FAILURE(WriteFile(k.languageInfo));
    }
    if (k.commonInfo) {
      ASSERT_NO_FATAL_FAILURE(WriteInfo("Info.Ini", k.commonInfo));
    }
    // The help file is made just for the plain name. For the path that leads out of the folder
    // nothing is created, and the shell must not be called.
    if (k.commonInfo && std::string(k.commonInfo) == "Kestovar.chm") {
      ASSERT_NO_FATAL_FAILURE(WriteFile(k.commonInfo));
    }
    // Once from the tray menu's Help, once from the window's Help button.
    os::sim::TheMachine().shellExecuteLog.clear();
    const auto icons = os::sim::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    os::sim::SetPopupMenuAnswer(3);
    os::SendWindowMessage(icons[0].window, icons[0].callbackMessage, 0, 0x0204);
    os::SendWindowMessage(icons[0].window, icons[0].callbackMessage, 0, 0x0205);
    os::sim::SetPopupMenuAnswer(-1);
    // A point on the Help button, counted from the right edge: with a client width of 600 it is
    // (580, 48).
    const os::Point help = os::ClientToScreen(program_.mainForm->Handle(), {program_.mainForm->ClientWidth() - 20, 48});
    os::sim::ClickMouse(help);
    const auto log = ShellLog();
    if (!k.opened) {
      EXPECT_TRUE(log.empty());
      continue;
    }
    // One call from the tray and one from the button, both with the same file.
    ASSERT_EQ(log.size(), 2u);
    for (const auto& call : log) {
      EXPECT_EQ(call.verb, "open");
      EXPECT_EQ(call.file, Folder() + k.opened);
      EXPECT_EQ(call.show, os::kSwShowNormal);
    }
  }
}

TEST_F(StartUp, WithoutAWayToTheDisksTheDockPageSaysSoAndOffersARestartAsAdministrator) {
  struct Case {
    // The notice is expected in one of the four combinations, with neither administrator rights
    // nor the driver; either of them alone is enough to reach the disks.
    bool administrator, proxy, notice;
  } cases[] = {{true, true, false}, {true, false, false}, {false, true, false}, {false, false, true}};
  // The program itself, where the elevated start finds it.
  ASSERT_NO_FATAL_FAILURE(WriteFile("Kestovar.exe"));
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "administrator " << k.administrator << ", driver " << k.proxy);
    os::sim::TheMachine().administrator = k.administrator;
    os::sim::SetProxyDriverInstalled(k.proxy);
    RefreshOsDescription();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_EQ(c_->activePage, c_->pageNoDisk);
    c_->ShowMainWindow();
    EXPECT_EQ(c_->accessNotice->Visible(), k.notice);
    EXPECT_EQ(Painted(u"The disks cannot be opened : administrator rights are needed !"), k.notice);
    EXPECT_EQ(Painted(u"Restart as administrator"), k.notice);
    if (k.notice) {
      os::sim::TheMachine().shellExecuteLog.clear();
      Click(*program_.mainForm, c_->accessNotice->button);
      const auto log = ShellLog();
      ASSERT_EQ(log.size(), 1u);
      // This shell verb makes Windows ask for elevation. The path is quoted so that spaces in it
      // do not split it.
      EXPECT_EQ(log[0].verb, "runas");
      EXPECT_EQ(log[0].file, "\"" + os::sim::TheMachine().modulePath + "\"");
      EXPECT_EQ(log[0].show, os::kSwShowNormal);
      EXPECT_TRUE(ui::Application().Terminated()) << "the elevated start takes over";
      EXPECT_EQ(os::FindTopLevelWindow(ui::kApplicationWindowClass, u"Kestovar"), 0u)
          << "the new instance must not find this one and hand over to it";
    }
    program_.Stop();
    // The program is started four times in one process, so the application object has to be
    // finalized as well before the next case.
    ui::Application().Finalize();
  }
}

TEST_F(StartUp, ASecondStartBringsTheFirstForward) {
  EXPECT_FALSE(BringRunningInstanceForward()) << "nothing runs yet";
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // This is the application's own window, not the main form; the form's visibility is checked
  // separately below.
  const os::Handle app = os::FindTopLevelWindow(ui::kApplicationWindowClass, u"Kestovar");
  ASSERT_NE(app, 0u);
  // Hidden in the tray, as the first start leaves it.
  ASSERT_FALSE(program_.mainForm->Visible());
  EXPECT_TRUE(BringRunningInstanceForward());
  // The form is looked at after the waiting messages have been handled, whereas the restore
  // further down is checked straight after the call.
  ui::Application().ProcessMessages();
  EXPECT_TRUE(program_.mainForm->Visible());
  EXPECT_TRUE(os::IsWindowShown(program_.mainForm->Handle()));
  // Minimised, it comes back restored.
  os::ShowFormWindow(app, os::ShowMode::kMinimize);
  ASSERT_TRUE(os::IsWindowMinimized(app));
  EXPECT_TRUE(BringRunningInstanceForward());
  EXPECT_FALSE(os::IsWindowMinimized(app));
}

TEST_F(StartUp, AFailedWriteNamesTheDestinationDisk) {
  if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "mmd", "mcopy", "truncate", "dd"}))
    GTEST_SKIP() << "sfdisk, mkfs.fat, mtools or truncate missing";
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(PlugSampleDock());
  ASSERT_EQ(c_->activePage, c_->pageDiskToDisk);
  os::sim::SimDisk* bayB = dock_.bays[1];
  clImageDisk* image = bayB->image.get();
  // Replaces bay B's transfers: reads still come from the image, so the disk is recognised and
  // planned as usual, and the run fails at its first write.
  bayB->transferHandler = [image](bool write, std::uint64_t offset, void* buffer, std::uint32_t count,
                                  std::uint32_t& error) {
    if (write) {
      error = kErrorIoDevice;
      return false;
    }
    // The byte offset becomes a sector number split into two 32-bit halves: offset 1048576 is
    // sector 2048 with a high half of 0, and a count of 4096 is 8 sectors.
    const std::uint64_t lba = offset / 512;
    return image->ReadSectors(static_cast<std::uint32_t>(lba), static_cast<std::uint32_t>(lba >> 32), buffer,
                              count / 512);
  };
  AnswerMessages();
  c_->StartCommand();
  ASSERT_TRUE(c_->confirmDialog->Visible());
  c_->confirmDialog->OnFirstButton();
  ASSERT_EQ(messages_.size(), 1u);
  // The message must carry the number of the disk in bay B, where the write failed, on a line of
  // its own.
  EXPECT_EQ(Narrow(messages_[0]), "Write HD failed !\r\nDisk 3");
}
}  // namespace
