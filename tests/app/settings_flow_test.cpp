// The settings dialog, About and the error view of the main program, opened from the tray
// menu on the simulated screen: a language chosen relabels the program at once and is
// stored when the dialog closes, each autostart click puts or removes the shortcut.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/files/ini_file.h"
#include "common/files/settings.h"
#include "common/texts/language_chooser.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "os/file.h"
#include "tests/app/app_rig.h"

namespace {
using namespace apptest;

// Plays the user at the settings and About dialogs: a test queues its steps with PlayInModal, then
// ChooseFromTray sends the right click and comes back once the modal dialog has closed. The steps
// run from the idle hook inside that call, so they keep what they see in locals, and the test
// checks most of it afterwards. The shortcut and the settings file outlive a program run, so the
// fixture clears the shortcut before and after a test and the file before it. The two numbers are
// the items the simulated popup menu is answered with.
constexpr int kMenuSetup = 2;
constexpr int kMenuAbout = 4;

class SettingsFlow : public AppFlow {
protected:
  void SetUp() override {
    AppFlow::SetUp();
    DisableAutostart();
    const std::string ini = SettingsFilePath();
    // With the file gone, StoredLanguage gives its default until the program stores something,
    // which is what the tests on storing start from.
    if (!ini.empty()) os::DeleteFileA(ini.c_str());
  }
  void TearDown() override {
    os::sim::SetPopupMenuAnswer(-1);
    // The autostart test ends with the shortcut in place, so it has to be removed here as well as
    // in SetUp.
    DisableAutostart();
    AppFlow::TearDown();
  }

  // A right click on the tray icon with the menu answered by that item.
  void ChooseFromTray(int item) {
    const auto icons = os::sim::TrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    // The answer has to stand before the messages are sent, because the menu opens and is answered
    // while they are handled.
    os::sim::SetPopupMenuAnswer(item);
    // The icon's callback message carries the mouse message as its last argument: right button
    // down, then up.
    os::SendWindowMessage(icons[0].window, icons[0].callbackMessage, 0, 0x0204);
    os::SendWindowMessage(icons[0].window, icons[0].callbackMessage, 0, 0x0205);
    // A step may call this method again while the outer call still waits in its dialog; the outer
    // menu has been answered by then, so the reset does not disturb it.
    os::sim::SetPopupMenuAnswer(-1);
  }

  // Plays the user inside the modal dialog: each step once, in order, when the program
  // waits for input; the last step is expected to close the dialog.
  void PlayInModal(std::vector<std::function<void()>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    os::sim::SetIdleHook([this] {
      // The index moves on before the step runs. A step that itself makes the program wait for
      // input therefore leads to the next step and not to itself again. Once the steps are used up
      // the hook does nothing, and next_ tells how many were played.
      if (next_ < steps_.size()) steps_[next_++]();
    });
  }

  int ItemOf(const char* code) {
    // The index is taken from a chooser built here from the same language list, so it fits the
    // dialog's drop-down as long as both keep the same order; -1 means no language has that code.
    const LanguageChooserContent content = BuildLanguageChooser(LanguageList());
    for (std::size_t i = 0; i < content.items.size(); ++i)
      if (std::string(content.items[i].table->languageCode) == code) return static_cast<int>(i);
    return -1;
  }

  // The default "none" comes back when the file or the key is missing, so it stands for nothing
  // stored.
  std::string StoredLanguage() { return ReadIniString(SettingsFilePath().c_str(), "Display", "Lang", "none"); }

  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
};

TEST_F(SettingsFlow, ChoosingGermanRelabelsTheProgramAndIsStoredOnClose) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  TclSetupForm* setup = c_->setupForm.get();
  ASSERT_NE(setup, nullptr);
  const int german = ItemOf("DEU");
  ASSERT_GE(german, 0);
  std::u16string shownLabel, shownClose, shownBox, shownMenu, shownHint, storedWhileOpen;
  PlayInModal({
      [&] {
        ASSERT_TRUE(setup->Visible() && setup->IsModal());
        EXPECT_EQ(Narrow(setup->selectLabel->Caption()), "Select your language");
        // The choice is made as a user makes it, on the drop-down's window, so the dialog's own
        // handling of a change does the relabelling.
        os::sim::ChooseDropDownItem(setup->languages->Handle(), german);
      },
      [&] {
        // Everything is German before the dialog closes; nothing is stored yet.
        shownLabel = setup->selectLabel->Caption();
        shownClose = setup->closeButton->Caption();
        shownBox = setup->autostart->Caption()->Caption();
        shownMenu = c_->trayMenu->Find(u"muSetup")->caption;
        shownHint = c_->setupButton->hint;
        // Read before the click on Close: "none" here and "DEU" after the dialog has gone show
        // that closing is what stores the language.
        EXPECT_EQ(StoredLanguage(), "none");
        Click(*setup, setup->closeButton);
      },
  });
  ChooseFromTray(kMenuSetup);
  EXPECT_EQ(next_, 2u) << "the dialog ran modally until its Close button";
  EXPECT_FALSE(setup->Visible());
  EXPECT_EQ(shownLabel, u"Wählen Sie Ihre Sprache");
  EXPECT_EQ(shownClose, u"Schließen");
  EXPECT_EQ(shownBox, u"Beim Start von Windows automatisch laden");
  EXPECT_EQ(shownMenu, u"Einstellungen");
  EXPECT_EQ(shownHint, u"Einstellungen");
  EXPECT_EQ(std::string(GetLanguageCode()), "DEU");
  EXPECT_EQ(StoredLanguage(), "DEU");
  EXPECT_EQ(setup->languages->ItemIndex(), german);
}

TEST_F(SettingsFlow, ClosingWithoutAChangeStoresNothing) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  TclSetupForm* setup = c_->setupForm.get();
  PlayInModal({[&] { Click(*setup, setup->closeButton); }});
  ChooseFromTray(kMenuSetup);
  EXPECT_EQ(next_, 1u);
  EXPECT_FALSE(setup->Visible());
  EXPECT_EQ(StoredLanguage(), "none");
  // The file itself is looked for, since StoredLanguage would also give "none" for a file that
  // merely lacks the key.
  EXPECT_EQ(os::GetFileAttributesA(SettingsFilePath().c_str()), os::kInvalidFileAttributes)
      << "no settings file is written";
}

TEST_F(SettingsFlow, EachAutostartClickPutsOrRemovesTheShortcut) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  TclSetupForm* setup = c_->setupForm.get();
  ASSERT_FALSE(IsAutostartEnabled());
  // The link for all users is the one looked for; the user's own counts when there is no common
  // path.
  const std::string link = CommonAutostartLinkPath().empty() ? UserAutostartLinkPath() : CommonAutostartLinkPath();
  ASSERT_FALSE(link.empty());
  std::vector<bool> enabled, linkThere, boxChecked;
  // A step looks before it clicks, so it sees the result of the previous step's click. Starting
  // without a shortcut, three clicks give true, false, true, and the fourth step looks a last time
  // and closes. The program's answer, the file and the box are noted separately because they must
  // agree.
  auto look = [&] {
    enabled.push_back(IsAutostartEnabled());
    linkThere.push_back(os::GetFileAttributesA(link.c_str()) != os::kInvalidFileAttributes);
    boxChecked.push_back(setup->autostart->Checked());
  };
  PlayInModal({
      [&] { Click(*setup, setup->autostart); },
      [&] { look(); Click(*setup, setup->autostart); },
      [&] { look(); Click(*setup, setup->autostart); },
      [&] { look(); Click(*setup, setup->closeButton); },
  });
  ChooseFromTray(kMenuSetup);
  EXPECT_EQ(next_, 4u);
  EXPECT_EQ(enabled, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(linkThere, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(boxChecked, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(IsAutostartEnabled()) << "the state of the last click stays";
  // Opened again, the box shows the shortcut that is there.
  bool checkedOnShow = false;
  PlayInModal({[&] {
    // Read before anything is clicked, so the value is what the dialog shows on opening.
    checkedOnShow = setup->autostart->Checked();
    Click(*setup, setup->closeButton);
  }});
  ChooseFromTray(kMenuSetup);
  EXPECT_TRUE(checkedOnShow);
}

TEST_F(SettingsFlow, AboutFromTheTrayStaysSingleAndClosesOnAClick) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  TFormAbout* about = c_->aboutForm.get();
  ASSERT_NE(about, nullptr);
  int shows = 0;
  // Counts from here on, so a second showing caused by the nested menu choice would make it two.
  about->onShow = [&](ui::TForm*) { ++shows; };
  std::u16string visit;
  PlayInModal({
      [&] {
        ASSERT_TRUE(about->Visible());
        visit = about->visitLabel->Caption();
        // A second About from the tray finds it open and does nothing.
        ChooseFromTray(kMenuAbout);
      },
      [&] { Click(*about, about->infoLabel); },
  });
  ChooseFromTray(kMenuAbout);
  EXPECT_EQ(next_, 2u);
  EXPECT_EQ(shows, 1);
  EXPECT_FALSE(about->Visible());
  EXPECT_EQ(Narrow(visit), "Please visit us at :");
  // The address starts 8 after the end of the text before it, so its place depends on that text's
  // width.
  EXPECT_EQ(about->urlLabel->Left(), about->visitLabel->Left() + about->visitLabel->Width() + 8);
}

TEST_F(SettingsFlow, TheErrorViewIsBuiltAndNeverShown) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  TFormErrorView* view = c_->errorViewForm.get();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->Visible());
  ASSERT_TRUE(view->memo->HandleAllocated());
  EXPECT_EQ(view->memo->Left(), 8);
  EXPECT_EQ(view->memo->Top(), 36);
  // A margin of 8 on both sides: a client width of 400 would give a memo of 384, from 8 to 392.
  // The button's right edge would lie at 384, which is 16 from the border.
  EXPECT_EQ(view->memo->Width(), view->ClientWidth() - 16);
  EXPECT_EQ(view->memo->Top() + view->memo->Height(), view->closeButton->GetTop() - 8);
  EXPECT_EQ(view->closeButton->GetLeft(), view->ClientWidth() - view->closeButton->GetWidth() - 16);
  EXPECT_EQ(Narrow(view->closeButton->Caption()), "Close");
}
}  // namespace
