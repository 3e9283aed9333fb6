// The uninstaller's wizard on the simulated screen: its window and layout, the texts of
// the saved or the system's language, the run with its progress, cancel, the final page
// with and without the restart offer, and the start as the registered uninstaller.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "os/file.h"
#include "os/gui.h"
#include "os/process.h"
#include "os/registry.h"
#include "os/sim/sim_gui.h"
#include "os/sim/sim_machine.h"
#include "os/sim/sim_services.h"
#include "os/sim/sim_windows.h"
#include "ui/dialogs/message_functions.h"
#include "ui/dialogs/msg_dialog.h"
#include "ui/forms/application.h"
#include "uninstall/progress_percent.h"
#include "uninstall/uninstall_form.h"
#include "uninstall/uninstall_list.h"
#include "uninstall_fixture.h"

using namespace uninstall_test;

namespace {
constexpr os::Color kWhite = os::Rgb(0xFF, 0xFF, 0xFF);

// Widens byte by byte, which is right only because digits, the space and the percent sign are all
// ASCII: 46 becomes "46 %".
std::u16string PercentText(int percent) {
  std::u16string text;
  for (char c : std::to_string(percent) + " %") text.push_back(static_cast<char16_t>(c));
  return text;
}

// Plays the user while the run processes its messages.
class UserClock : public CountingClock {
public:
  // The messages are handled first, so the hook sees the window as the user would after them. What
  // the hook itself does, such as a click, happens in the middle of the run. An empty hook is
  // skipped.
  void ProcessMessages() override {
    CountingClock::ProcessMessages();
    if (hook) hook();
  }
  std::function<void()> hook;
};

// Runs the real window against the installed product. Install() leaves the module path on the
// copy, so Open() shows the wizard unless a test calls RunFrom() with the registered path first.
class WizardTest : public Installed {
protected:
  WizardTest() {
    Install();
    struct Listed {
      std::uint32_t id;
      os::Size size;
    };
    // The uninstaller's bitmaps at their listed sizes.
    const Listed bitmaps[] = {{21210, {32, 32}}, {21211, {32, 32}}, {21212, {32, 32}}, {21213, {32, 32}},
                              {21300, {149, 28}}, {21302, {353, 109}}, {21304, {12, 10}}};
    for (const Listed& b : bitmaps) os::sim::SetBitmapResource(b.id, b.size);
    // Comes before any form is made, as Open() hands its form to this application object.
    EXPECT_TRUE(ui::Application().Initialize(kUninstallTitle));
  }
  // The form is destroyed while the application is still up. The idle hook is cleared here because
  // the hooks of the tests capture local variables by reference, and those are gone by now.
  ~WizardTest() override {
    form.reset();
    os::sim::SetIdleHook({});
    ui::Application().Finalize();
  }

  // Makes the window and starts it as the program does.
  bool Open() {
    form = std::make_unique<TFormUninstall>();
    ui::Application().SetMainForm(form.get());
    const bool shown = form->Start();
    // Pages() is null when Start() returns false, so the clock is set only for a shown window. The
    // counting clock records pauses instead of waiting.
    if (shown) Pages()->progressPage->clock = &clock;
    return shown;
  }
  clUninstallPageList* Pages() const { return form->Pages(); }
  clUninstallFrame& Frame() const { return Pages()->frame; }
  // Clicks at 50 and 12 pixels from the button's corner, the middle of a 100 by 24 button, through
  // the simulated mouse and not by calling a handler. For the button that starts the run, the call
  // returns only when the run has ended. A hidden button fails the test, but ASSERT leaves just
  // this helper.
  void Click(TclLabelButton* button) {
    ASSERT_TRUE(button->Visible());
    os::sim::ClickMouse(os::ClientToScreen(form->Handle(), {button->GetLeft() + 50, button->GetTop() + 12}));
  }
  // Which page buttons show: left, middle, right.
  std::string Buttons() const {
    std::string s;
    // The order of this list gives the places in the string: "-xx" is the start page with Yes in
    // the middle and No at the right, "--x" a page with the right button alone.
    for (TclLabelButton* b : {Frame().left, Frame().middle, Frame().right}) s += b->Visible() ? "x" : "-";
    return s;
  }
  // The step marker drawn as current, 1 to 3; 0 for none.
  int CurrentStep() const {
    // A second marker in the active colour turns the answer into -1, so two highlighted steps can
    // never pass for a valid one.
    int current = 0;
    const auto& markers = Pages()->steps->markers;
    for (std::size_t i = 0; i < markers.size(); ++i)
      if (markers[i].shape->Visible() && markers[i].shape->BrushColor() == Pages()->steps->activeFill)
        current = current ? -1 : static_cast<int>(i) + 1;
    return current;
  }

  // Hides the fixture's clock of the same name; the hook exists only on this one. It is declared
  // before the form, so the progress page never outlives the clock it points to.
  UserClock clock;
  std::unique_ptr<TFormUninstall> form;
};
}  // namespace

TEST(ProgressPercent, TruncatesTheSingleFloatShare) {
  struct Case {
    std::int64_t done, total;
    int percent;
  };
  // The share is cut off, not rounded: 12 of 26 is 46.15 and gives 46, 2 of 3 gives 66, and 99999
  // of 100000 stays at 99, so 100 appears only when everything is done. An empty total or a
  // negative count gives 0 and avoids a division by zero.
  const Case cases[] = {{13, 26, 50}, {12, 26, 46}, {0, 26, 0}, {26, 26, 100}, {1, 3, 33}, {2, 3, 66},
                        {0, 0, 0},    {5, 0, 0},    {-1, 9, 0}, {99999, 100000, 99}};
  for (const Case& c : cases) EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST_F(WizardTest, TheStartPageAsksInItsWindow) {
  // The start page is up before anything was clicked, so all values below are what the window is
  // made with.
  ASSERT_TRUE(Open());
  EXPECT_TRUE(os::sim::CriticalErrorsQuiet());
  EXPECT_TRUE(form->Visible());
  EXPECT_FALSE(form->HasBorder());
  EXPECT_EQ(form->ClientWidth(), 500);
  EXPECT_EQ(form->ClientHeight(), 400);
  EXPECT_EQ(form->Color(), kWhite);
  EXPECT_EQ(form->Font().face, u"MS Sans Serif");
  EXPECT_EQ(form->Font().height, 12);
  EXPECT_EQ(Pages()->activePage, Pages()->startPage);
  EXPECT_EQ(CurrentStep(), 1);
  EXPECT_EQ(Frame().title->Caption(), u"Uninstall Kestovar");
  EXPECT_EQ(Pages()->startPage->label->Caption(), u"Do you want uninstall Kestovar ?");
  EXPECT_TRUE(Pages()->startPage->label->Visible());
  EXPECT_EQ(Buttons(), "-xx");
  EXPECT_EQ(Frame().middle->Caption(), u"Yes");
  EXPECT_EQ(Frame().right->Caption(), u"No");
  // The bar belongs to the progress page and must stay hidden until that page is shown.
  EXPECT_FALSE(Pages()->progressPage->bar->Visible());
  EXPECT_TRUE(MessageDialog() != nullptr);

  // The layout, in client pixels.
  struct Place {
    // The first four numbers are measured, the last four wanted. A measured 0 only fills a place
    // whose wanted value is -1.
    const char* what;
    int left, top, width, height;
    int wantLeft, wantTop, wantWidth, wantHeight;  // -1: not checked
  };
  const auto* label = Pages()->startPage->label;
  const auto* bar = Pages()->progressPage->bar;
  const auto* percent = Pages()->progressPage->percentLabel;
  const auto& marker = Pages()->steps->markers;
  // The numbers fit a client width of 500: the right button starts at 390 and is 100 wide, which
  // leaves a margin of 10, as at the left button. The bar runs from 24 to 476, with 24 free on
  // both sides. The picture has exactly the size of its bitmap, 353 by 109.
  const Place places[] = {
      {"title", Frame().title->Left(), Frame().title->Top(), 0, 0, 80, 47, -1, -1},
      {"picture", Frame().picture->Left(), Frame().picture->Top(), Frame().picture->Width(), Frame().picture->Height(),
       100, 120, 353, 109},
      {"question", label->Left(), label->Top(), 0, 0, 64, 237, -1, -1},
      {"left", Frame().left->GetLeft(), Frame().left->GetTop(), Frame().left->GetWidth(), Frame().left->GetHeight(), 10,
       368, 100, 24},
      {"middle", Frame().middle->GetLeft(), Frame().middle->GetTop(), 0, 0, 280, 368, -1, -1},
      {"right", Frame().right->GetLeft(), Frame().right->GetTop(), 0, 0, 390, 368, -1, -1},
      {"bar", bar->GetLeft(), bar->GetTop(), bar->GetWidth(), bar->GetHeight(), 24, 261, 452, 16},
      {"percentage", percent->Left(), percent->Top(), percent->Width(), 0, 24, 285, 452, -1},
      {"first step", marker[0].shape->Left(), marker[0].shape->Top(), marker[0].shape->Width(), 0, 52, 80, 23, -1},
      {"first separator", marker[0].separator->Left(), 0, 0, 0, 32, -1, -1, -1},
  };
  // The left edge is checked in each row; the other three only where a value of 0 or more is
  // wanted.
  for (const Place& p : places) {
    EXPECT_EQ(p.left, p.wantLeft) << p.what;
    if (p.wantTop >= 0) {
      EXPECT_EQ(p.top, p.wantTop) << p.what;
    }
    if (p.wantWidth >= 0) {
      EXPECT_EQ(p.width, p.wantWidth) << p.what;
    }
    if (p.wantHeight >= 0) {
      EXPECT_EQ(p.height, p.wantHeight) << p.what;
    }
  }
  EXPECT_TRUE(Frame().title->Font().bold);
  EXPECT_EQ(Frame().title->Font().height, 16);
}

// The system's language is decided once per process: English here.
TEST_F(WizardTest, ThePagesSpeakTheSavedLanguageElseTheSystems) {
  struct Case {
    const char* setting;  // none: no settings file
    std::u16string title, yes, uninstalling;
  };
  // An unknown code and a missing settings file must both lead to the system's language, so the
  // last two rows expect the same texts as ENG.
  const Case cases[] = {
      {"ENG", u"Uninstall Kestovar", u"Yes", u"Uninstalling . . ."},
      {"DEU", u"Kestovar deinstallieren", u"Ja", u"Deinstallation läuft . . ."},
      {"RUS", u"Удаление Kestovar", u"Да", u"Удаление . . ."},
      {"XYZ", u"Uninstall Kestovar", u"Yes", u"Uninstalling . . ."},
      {nullptr, u"Uninstall Kestovar", u"Yes", u"Uninstalling . . ."},
  };
  // Each row writes or deletes the settings first and opens its own window afterwards, so the
  // texts can only come from that row's setting.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "no setting");
    const std::string settings = std::string(kSettings) + "\\Kestovar.ini";
    if (c.setting)
      Put(settings, std::string("[Display]\r\nLang=") + c.setting + "\r\n");
    else
      os::DeleteFileA(settings.c_str());
    ASSERT_TRUE(Open());
    EXPECT_EQ(Frame().title->Caption(), c.title);
    EXPECT_EQ(Frame().middle->Caption(), c.yes);
    // The progress page's title, as it would show.
    Pages()->progressPage->UpdateTexts();
    EXPECT_EQ(Frame().title->Caption(), c.uninstalling);
    // Destroys the window before the next row changes the settings file.
    form.reset();
  }
}

TEST_F(WizardTest, NoEndsTheProgramAndChangesNothing) {
  ASSERT_TRUE(Open());
  // On the start page the right button is No. It has to end the program before any action runs, so
  // the files, the entry and the service are checked afterwards.
  Click(Frame().right);
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(ui::Application().Terminated());
  EXPECT_TRUE(Has(std::string(kInstall) + "\\Kestovar.exe"));
  EXPECT_TRUE(HasKey(os::kHkeyLocalMachine, kUninstallEntry));
  EXPECT_EQ(os::sim::Services().count("ZARARORA"), 1u);
}

TEST_F(WizardTest, YesRunsTheListWithItsProgressToTheFinalPage) {
  ASSERT_TRUE(Open());
  std::vector<int> shown;
  int mismatches = 0;
  int runningSteps = 0;
  // Looks at the page each time the run processes messages and compares it with the list's own
  // unit counts. Differences are counted and checked once after the run.
  clock.hook = [&] {
    clPageUninstallProgress* page = Pages()->progressPage;
    // Messages are also processed when no list is running; run is null then and there is nothing
    // to compare.
    if (!page->run) return;
    ++runningSteps;
    const int expected = ProgressPercent(page->run->DoneUnits(), page->run->TotalUnits());
    const std::u16string label = page->percentLabel->Caption();
    if (label != PercentText(expected) ||
        static_cast<int>(page->bar->GetPosition()) != expected || !page->bar->Visible() || Buttons() != "--x" ||
        CurrentStep() != 2 || Frame().title->Caption() != u"Uninstalling . . .")
      ++mismatches;
    shown.push_back(expected);
  };
  // The whole run happens inside this click, so the next line already sees its end.
  Click(Frame().middle);
  // Proves that the hook really watched the run; otherwise no mismatches would mean nothing. The
  // list holds 23 actions, so more than 20 looks are to be expected.
  EXPECT_GT(runningSteps, 20);
  EXPECT_EQ(mismatches, 0);
  ASSERT_FALSE(shown.empty());
  // The percentage may stand still between two looks but must not go back.
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i - 1], shown[i]) << i;
  // With a first value below 50 and a last one of 100, the display has to move through the run and
  // not jump to the end at once.
  EXPECT_LT(shown.front(), 50);
  EXPECT_EQ(shown.back(), 100);

  EXPECT_EQ(Pages()->activePage, Pages()->finalPage);
  EXPECT_FALSE(Pages()->busy);
  EXPECT_EQ(CurrentStep(), 3);
  EXPECT_FALSE(Pages()->finalPage->restartNeeded);
  EXPECT_EQ(Frame().title->Caption(), u"Uninstall is completed !");
  EXPECT_EQ(Buttons(), "--x");
  EXPECT_EQ(Frame().right->Caption(), u"Done");
  // The progress page must take its bar away again, or it would lie over the final page.
  EXPECT_FALSE(Pages()->progressPage->bar->Visible());
  EXPECT_TRUE(os::sim::MessageBoxLog().empty());
  // The run and the registry clean-up happened.
  EXPECT_FALSE(Has(kInstall));
  EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, kUninstallEntry));
  EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, "Software\\TAVK\\Kestovar"));
  EXPECT_TRUE(Has(std::string(kSettings) + "\\Kestovar.ini"));

  Click(Frame().right);
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(ui::Application().Terminated());
  // Nothing was in use, so leaving the final page must not ask the system for a restart.
  EXPECT_EQ(os::sim::RestartRequests(), 0);
}

TEST_F(WizardTest, CancelDuringTheRunGoesBackToTheStartAndYesRunsAgain) {
  ASSERT_TRUE(Open());
  int pumps = 0;
  bool offered = false;
  clock.hook = [&] {
    // Acts at the fourth processing of messages only, so Cancel is clicked once, while the list is
    // partly done.
    if (++pumps != 4) return;
    // Kept in a variable and checked after the run: the right button must read Cancel while the
    // run is on.
    offered = Frame().right->Caption() == u"Cancel";
    Click(Frame().right);
  };
  // A cancel has to end silently. If a dialog came up after all, this would report it and answer
  // it, so that the test fails instead of waiting for ever.
  os::sim::SetIdleHook([&] {
    ADD_FAILURE() << "a message was shown";
    if (MessageDialog()) MessageDialog()->modalResult = ui::mrOk;
  });
  Click(Frame().middle);
  EXPECT_TRUE(offered);
  // Cancel leads back to the first page with its title and buttons, not to the final page, so the
  // user can choose again.
  EXPECT_EQ(Pages()->activePage, Pages()->startPage);
  EXPECT_FALSE(Pages()->busy);
  EXPECT_EQ(CurrentStep(), 1);
  EXPECT_EQ(Buttons(), "-xx");
  EXPECT_EQ(Frame().title->Caption(), u"Uninstall Kestovar");
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(os::sim::MessageBoxLog().empty());
  // The entries stay for the next attempt.
  EXPECT_TRUE(HasKey(os::kHkeyLocalMachine, kUninstallEntry));
  EXPECT_TRUE(HasKey(os::kHkeyLocalMachine, "Software\\TAVK\\Kestovar"));
  EXPECT_TRUE(Has(std::string(kInstall) + "\\Uninstall.exe"));

  // Without the hook nobody cancels the second run. It starts from the same window, which shows
  // that a cancel leaves the wizard fit for another run.
  clock.hook = {};
  Click(Frame().middle);
  EXPECT_EQ(Pages()->activePage, Pages()->finalPage);
  EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, kUninstallEntry));
  EXPECT_FALSE(Has(kInstall));
}

TEST_F(WizardTest, ClosingTheWindowDuringTheRunCancelsIt) {
  ASSERT_TRUE(Open());
  int pumps = 0;
  clock.hook = [&] {
    // The close request arrives in the middle of the run and counts as a cancel: the window stays
    // open and shows the start page again. Closing at once would destroy the window under the
    // running list.
    if (++pumps == 3) os::sim::RequestClose(form->Handle());
  };
  Click(Frame().middle);
  EXPECT_EQ(Pages()->activePage, Pages()->startPage);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(HasKey(os::kHkeyLocalMachine, kUninstallEntry));
}

namespace {
// What the user answers on the final page, how the system takes the restart, and what must come of
// it.
struct RestartCase {
  std::uint32_t restartError;  // 0: the restart succeeds
  bool now;                    // Reboot now, else Reboot later
  // Counts the restarts that were accepted: a refused one leaves it at 0.
  int restarts;
  std::u16string message;  // the start of the dialog's text; none expected when empty
};

// Each case in a test of its own: a closed window leaves the program's quit message queued.
class RestartOfferTest : public WizardTest, public ::testing::WithParamInterface<RestartCase> {};
}  // namespace

TEST_P(RestartOfferTest, AFileInUseEndsWithTheRestartOffer) {
  const RestartCase& c = GetParam();
  const std::string program = std::string(kInstall) + "\\Kestovar.exe";
  // Opened before the wizard and held until the end of the test. It shares reading only, so the
  // run cannot delete the program file and has to leave it to the restart.
  os::Handle open = os::CreateFileA(program.c_str(), os::kGenericRead, os::kFileShareRead, os::kOpenExisting, 0);
  ASSERT_NE(open, os::kInvalidHandle);
  ASSERT_TRUE(Open());
  Click(Frame().middle);
  ASSERT_EQ(Pages()->activePage, Pages()->finalPage);
  EXPECT_TRUE(Pages()->finalPage->restartNeeded);
  EXPECT_EQ(CurrentStep(), 3);
  // Two buttons this time: the middle one puts the restart off, the right one asks for it.
  EXPECT_EQ(Buttons(), "-xx");
  EXPECT_EQ(Frame().right->Caption(), u"Reboot now");
  EXPECT_EQ(Frame().middle->Caption(), u"Reboot later");
  // The entry goes even though a file remains, as that file is already put down for deletion at
  // the restart.
  EXPECT_FALSE(HasKey(os::kHkeyLocalMachine, kUninstallEntry));

  std::u16string message;
  // Takes down the text of a dialog and answers it with OK. The dialog waits for its answer inside
  // the click below, so the hook has to be set before that click.
  os::sim::SetIdleHook([&] {
    if (!MessageDialog()) return;
    message = MessageDialog()->messageLabel->Caption();
    MessageDialog()->modalResult = ui::mrOk;
  });
  // The shutdown privilege is off before the click, so a successful restart shows that the program
  // turned it on by itself.
  EXPECT_EQ(os::sim::EnabledPrivileges().count("SeShutdownPrivilege"), 0u);
  os::sim::FailRestarts(c.restartError);
  Click(c.now ? Frame().right : Frame().middle);
  EXPECT_EQ(os::sim::RestartRequests(), c.restarts);
  // Compares only the beginning, so the dialog may say more after the system's text. An empty
  // expectation would match any message, which is why the next line also checks that a message
  // came exactly when one is wanted.
  EXPECT_EQ(message.substr(0, c.message.size()), c.message);
  EXPECT_EQ(message.empty(), c.message.empty());
  // The window closes after each answer, even when the restart was refused.
  EXPECT_FALSE(form->Visible());
  os::CloseHandle(open);
}

// The run ends with every privilege off again: the restart needs the retry with them on.
INSTANTIATE_TEST_SUITE_P(Answers, RestartOfferTest,
                         ::testing::Values(RestartCase{0, true, 1, u""}, RestartCase{0, false, 0, u""},
                                           RestartCase{os::kErrorAccessDenied, true, 0, u"Access is denied."}));

TEST_F(WizardTest, StartedAsTheRegisteredUninstallerItStartsItsCopyAndShowsNothing) {
  // Install() left the module path on the copy; only the registered path makes the start hand over
  // to a new copy.
  RunFrom(std::string(kInstall) + "\\Uninstall.exe");
  const std::size_t before = os::sim::StartedPrograms().size();
  EXPECT_FALSE(Open());
  EXPECT_FALSE(form->Visible());
  // When the program hands over to its copy, the pages are not made at all. Code that runs after a
  // refused start must not use them.
  EXPECT_EQ(form->Pages(), nullptr);
  // An ASSERT, because back() on an empty list is undefined.
  ASSERT_EQ(os::sim::StartedPrograms().size(), before + 1);
  EXPECT_NE(os::sim::StartedPrograms().back().path, std::string(kInstall) + "\\Uninstall.exe");
  // Any other path (the copy) shows the start page.
  RunFrom(CopyPath());
  // Open() replaces the first form by a new one. The number of started programs stays the same, so
  // the copy does not start yet another copy.
  EXPECT_TRUE(Open());
  EXPECT_EQ(os::sim::StartedPrograms().size(), before + 1);
}
