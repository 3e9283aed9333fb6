// The message dialogs' sizing, wrapping, button placement and centring, their keys and
// the message functions' fallback to the system box. The simulated font of height 11
// draws 6 pixels a character and 14 pixels a line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/dialogs/message_functions.h"
#include "ui/dialogs/msg_dialog.h"
#include "ui_rig.h"

namespace ui_test {
namespace {
// The dialogs are run for real on the simulated window system and then measured or answered. Ask
// and the Show functions of a message dialog block in a modal loop, so a test installs an idle
// hook first, and the hook ends the loop by setting modalResult or by simulated input. Size and
// positions stay readable after the call returns. The fixture supplies a main form at a known
// place, over which dialogs are centred and whose input they block.
class Dialogs : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    main = std::make_unique<ui::TForm>(ui::FormOptions{false});
    main->SetBounds(100, 100, 755, 577);
    main->Show();
    ui::Application().SetMainForm(main.get());
  }
  void TearDown() override {
    // The message functions keep a pointer to the dialog a test registered. It is cleared before
    // the form and the window system go away.
    SetMessageDialog(nullptr);
    main.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<TclMainMsgDialog> MainDialog() {
    auto d = std::make_unique<TclMainMsgDialog>();
    // The width limit is set before Build and applies when the text is short, as with "Failed.".
    d->minimumWidth = 165;
    d->SetColor(os::Rgb(0x14, 0x51, 0x38));
    d->SetFontColor(os::Rgb(0xFF, 0xFF, 0xFF));
    EXPECT_TRUE(d->Build());
    return d;
  }
  std::unique_ptr<ui::TForm> main;
};

TEST_F(Dialogs, TheMainDialogFitsItsTextAndPlacesItsButtons) {
  struct Case {
    const char16_t* text;
    bool question;
    int clientWidth, clientHeight;
    int firstLeft, secondLeft;  // secondLeft -1: hidden
  };
  // Header to 44, icon 52..84, text from 60; buttons 40 above the bottom.
  const Case cases[] = {
      {u"Continue?", true, 290, 170, 40, 160},                      // text 54 wide
      {u"Failed.", false, 165, 170, 32, -1},                        // the minimum width, button centred
      {u"Line one\nLine two\nLine three", true, 290, 188, 40, 160},  // three lines: text to 102
      {u"Line one\nLine two\nLine three", false, 165, 188, 32, -1},
  };
  auto d = MainDialog();
  for (const Case& c : cases) {
    // Without this hook the modal call below would never return. The result it sets does not
    // matter here, as only the layout is checked.
    os::sim::SetIdleHook([&] { d->modalResult = ui::mrCancel; });
    if (c.question)
      d->Ask(c.text);
    else
      d->ShowError(c.text);
    EXPECT_EQ(d->ClientWidth(), c.clientWidth) << std::u16string(c.text).size();
    // The height is the lower edge of icon or text plus 86. One line ends above the icon's 84,
    // giving 170; three lines of 14 from 60 end at 102, giving 188.
    EXPECT_EQ(d->ClientHeight(), c.clientHeight);
    // Two buttons need 40 + 100 + 20 + 100 + 30 = 290 pixels, which sets the width of a short
    // question. A lone button is centred: (165 - 100) / 2 = 32, rounded down.
    EXPECT_EQ(d->firstButton->GetLeft(), c.firstLeft);
    EXPECT_EQ(d->firstButton->GetTop(), c.clientHeight - 40);
    EXPECT_EQ(d->firstButton->GetWidth(), 100);
    EXPECT_EQ(d->firstButton->GetHeight(), 24);
    EXPECT_EQ(d->secondButton->Visible(), c.secondLeft >= 0);
    if (c.secondLeft >= 0) {
      EXPECT_EQ(d->secondButton->GetLeft(), c.secondLeft);
      EXPECT_EQ(d->secondButton->GetTop(), c.clientHeight - 40);
    }
    // Centred over the main window, not the screen.
    EXPECT_EQ(d->Left(), (755 - d->Width()) / 2 + 100);
    EXPECT_EQ(d->Top(), (577 - d->Height()) / 2 + 100);
    EXPECT_EQ(d->icon->imageId, c.question ? kIconQuestion : kIconError);
  }
}

TEST_F(Dialogs, ALongTextWrapsAt640Pixels) {
  std::u16string text;
  while (text.size() < 400) text += u"words ";
  auto d = MainDialog();
  os::sim::SetIdleHook([&] { d->modalResult = ui::mrCancel; });
  d->ShowInformation(text.c_str());
  const os::Size oneLine = os::MeasureText(d->messageLabel->Font().OsFont(), u"x", 0, 0);
  EXPECT_LE(d->messageLabel->Width(), 640);
  // The lower bound shows that lines are filled before they break. The text is 402 characters or
  // 2412 pixels, so it needs at least four lines of 640.
  EXPECT_GT(d->messageLabel->Width(), 600);
  EXPECT_GE(d->messageLabel->Height(), 4 * oneLine.height);
  EXPECT_EQ(d->ClientWidth(), 56 + d->messageLabel->Width() + 30);
  EXPECT_EQ(d->ClientHeight(), d->messageLabel->BoundsRect().bottom + 70 + 16);
  EXPECT_EQ(d->firstButton->GetLeft(), (d->ClientWidth() - 100) / 2);
  // The painted text stays inside the dialog.
  const auto call = TextCall(*d, text);
  EXPECT_LE(call.rect.right, d->ClientWidth());
}

TEST_F(Dialogs, TheGeneralDialogKeepsItsButtonRoomBelowTheText) {
  TclGeneralMsgDialog d;
  ASSERT_TRUE(d.Build());
  os::sim::SetIdleHook([&] { d.modalResult = ui::mrCancel; });
  d.ShowError(u"Failed.");
  // Label 32..46, icon 24..56; + button 24 + 16, + 16.
  EXPECT_EQ(d.ClientWidth(), 160);
  // The icon ends lower than the text, so the height counts from 56, giving 112 and a button top
  // of 72.
  EXPECT_EQ(d.ClientHeight(), 56 + 24 + 16 + 16);
  EXPECT_EQ(d.firstButton->GetLeft(), 30);
  EXPECT_EQ(d.firstButton->GetTop(), d.ClientHeight() - 40);
}

TEST_F(Dialogs, EnterAnswersWithTheFirstButtonAndEscapeOrAClosingWithout) {
  struct Case {
    int action;  // 0 Enter, 1 Escape, 2 close request, 3 click first, 4 click second
    bool answer;
  };
  const Case cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, false}};
  auto d = MainDialog();
  for (const Case& c : cases) {
    // The hook runs inside the modal loop, the only time when the dialog can be seen open with the
    // main form blocked.
    os::sim::SetIdleHook([&] {
      ASSERT_TRUE(d->Visible());
      ASSERT_FALSE(os::IsWindowInputEnabled(main->Handle()));
      TclLabelButton* b = c.action == 3 ? d->firstButton : d->secondButton;
      // The offsets hit the middle of a 100 by 24 button. The point is used only by the two click
      // cases.
      const os::Point p = ScreenOf(*d, b->GetLeft() + 50, b->GetTop() + 12);
      switch (c.action) {
        case 0: os::sim::PressKey(os::kVkReturn); break;
        case 1: os::sim::PressKey(os::kVkEscape); break;
        case 2: os::sim::RequestClose(d->Handle()); break;
        default: os::sim::ClickMouse(p); break;
      }
    });
    EXPECT_EQ(d->Ask(u"Continue?"), c.answer) << c.action;
    EXPECT_FALSE(d->Visible());
    EXPECT_TRUE(os::IsWindowInputEnabled(main->Handle()));
  }
}

TEST_F(Dialogs, TheConfirmationWaitsForNothingAndKeepsTheMainFormDisabled) {
  TclConfirmDialog d;
  d.minimumWidth = 165;
  ASSERT_TRUE(d.Build());
  int confirmed = 0;
  d.onConfirm = [&] { ++confirmed; };
  // This call returns at once, so no idle hook is needed. The answer arrives through onConfirm
  // when the button is clicked.
  ShowConfirmation(&d);
  EXPECT_TRUE(d.Visible());
  EXPECT_FALSE(main->Enabled());
  EXPECT_EQ(d.ClientWidth(), 290);
  os::sim::ClickMouse(ScreenOf(d, d.firstButton->GetLeft() + 10, d.firstButton->GetTop() + 10));
  EXPECT_EQ(confirmed, 1);
  EXPECT_TRUE(d.result);
  EXPECT_FALSE(d.Visible());
  // Closing has to enable the main form again, or the program would stay blocked.
  EXPECT_TRUE(main->Enabled());
}

TEST_F(Dialogs, BeforeTheDialogExistsTheSystemBoxAnswersWithoutCaption) {
  ShowErrorMessage(u"Allocated memory fail !");
  ShowErrorMessage(nullptr);  // nothing
  os::sim::SetMessageBoxAnswer(os::kIdYes);
  EXPECT_TRUE(AskYesNo(u"Sure?"));
  // A null text shows no box and counts as no, even though the simulated answer is still yes. The
  // log therefore holds two entries for four calls.
  EXPECT_FALSE(AskYesNo(nullptr));
  const auto log = os::sim::MessageBoxLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, u"Allocated memory fail !");
  EXPECT_FALSE(log[0].hasCaption);
  EXPECT_EQ(log[0].flags, os::kMbIconError);
  EXPECT_EQ(log[0].owner, ui::Application().Handle());
  // The second button is the default, so a careless Enter answers no.
  EXPECT_EQ(log[1].flags, os::kMbYesNo | os::kMbIconQuestion | os::kMbDefButton2);
  // Once the dialog is there, the system box is not used.
  auto d = MainDialog();
  SetMessageDialog(d.get());
  // One hook serves both calls below, as Enter presses the first button of a question and of a
  // warning alike.
  os::sim::SetIdleHook([&] { os::sim::PressKey(os::kVkReturn); });
  EXPECT_TRUE(AskYesNo(u"Sure?"));
  ShowWarningMessage(u"Careful.");
  EXPECT_EQ(d->icon->imageId, kIconWarning);
  EXPECT_EQ(os::sim::MessageBoxLog().size(), 2u);
}
}  // namespace
}  // namespace ui_test
