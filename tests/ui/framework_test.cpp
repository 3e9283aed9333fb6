// The form framework on the simulated screen: anchors after a resize, the mouse routed to
// the front-most control, modal showing, auto-sized labels, the gauge and hints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/forms/gauge.h"
#include "ui/forms/label.h"
#include "ui/forms/hint_window.h"
#include "ui/forms/shape.h"
#include "ui_rig.h"

namespace ui_test {
namespace {
using ui::akBottom;
using ui::akLeft;
using ui::akRight;
using ui::akTop;

class Framework : public UiTest {};

TEST_F(Framework, AnchorsKeepTheirEdgesWhenTheClientAreaIsResized) {
  struct Case {
    ui::Anchors anchors;
    os::Rect after;  // control at (100, 50) 40 x 20 in a 400 x 300 client grown by 60 x 30
  };
  const Case cases[] = {
      {akLeft | akTop, os::RectOf(100, 50, 40, 20)},
      {akRight | akTop, os::RectOf(160, 50, 40, 20)},
      {akLeft | akRight | akTop, os::RectOf(100, 50, 100, 20)},
      {akLeft | akBottom, os::RectOf(100, 80, 40, 20)},
      {akRight | akBottom, os::RectOf(160, 80, 40, 20)},
      {akLeft | akTop | akRight | akBottom, os::RectOf(100, 50, 100, 50)},
      {0, os::RectOf(130, 65, 40, 20)},
  };
  for (const Case& c : cases) {
    ui::TForm form(ui::FormOptions{false});
    form.SetClientSize(400, 300);
    ui::TShape* shape = new ui::TShape(&form);
    shape->SetParent(&form);
    shape->SetBounds(100, 50, 40, 20);
    shape->SetAnchors(c.anchors);
    form.SetClientSize(460, 330);
    EXPECT_EQ(shape->BoundsRect(), c.after) << int(c.anchors);
    // Shrinking back restores the place.
    form.SetClientSize(400, 300);
    EXPECT_EQ(shape->BoundsRect(), os::RectOf(100, 50, 40, 20)) << int(c.anchors);
  }
}

TEST_F(Framework, TheFrontMostControlUnderThePointerGetsTheMouse) {
  ui::TForm form(ui::FormOptions{false});
  form.SetBounds(100, 100, 300, 200);
  form.Show();
  ui::TShape* back = new ui::TShape(&form);
  back->SetParent(&form);
  back->SetBounds(10, 10, 100, 100);
  ui::TShape* front = new ui::TShape(&form);
  front->SetParent(&form);
  front->SetBounds(50, 50, 100, 100);
  front->SetCursor(os::CursorShape::kHand);
  std::vector<std::string> log;
  for (auto [shape, name] : {std::pair{back, std::string("back")}, std::pair{front, std::string("front")}}) {
    shape->onMouseEnter = [&log, name](ui::TControl*) { log.push_back("enter " + name); };
    shape->onMouseLeave = [&log, name](ui::TControl*) { log.push_back("leave " + name); };
    shape->onClick = [&log, name](ui::TControl*) { log.push_back("click " + name); };
  }
  os::sim::MoveMouse(ScreenOf(form, 20, 20));
  os::sim::ClickMouse(ScreenOf(form, 60, 60));
  EXPECT_EQ(os::sim::FindGuiWindow(form.Handle())->cursor, os::CursorShape::kHand);
  front->SetEnabled(false);  // a disabled control lets the one behind have the mouse
  os::sim::MoveMouse(ScreenOf(form, 61, 61));
  os::sim::ClickMouse(ScreenOf(form, 60, 60));
  os::sim::MoveMouse(ScreenOf(form, 200, 150));
  os::sim::MoveMouse({5, 5});  // off the form
  const std::vector<std::string> expected = {"enter back",  "leave back", "enter front", "click front",
                                             "leave front", "enter back", "click back",  "leave back"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(form.HotControl(), nullptr);
}

TEST_F(Framework, AClickNeedsTheReleaseOverTheSameControl) {
  ui::TForm form(ui::FormOptions{false});
  form.SetBounds(0, 0, 300, 200);
  form.Show();
  ui::TShape* shape = new ui::TShape(&form);
  shape->SetParent(&form);
  shape->SetBounds(10, 10, 50, 50);
  int clicks = 0;
  shape->onClick = [&](ui::TControl*) { ++clicks; };
  os::sim::MoveMouse(ScreenOf(form, 20, 20));
  os::sim::PressMouse(ScreenOf(form, 20, 20));
  os::sim::MoveMouse(ScreenOf(form, 150, 150));
  os::sim::ReleaseMouse(ScreenOf(form, 150, 150));
  EXPECT_EQ(clicks, 0);
  os::sim::ClickMouse(ScreenOf(form, 20, 20), true);  // the right button does not click
  EXPECT_EQ(clicks, 0);
  os::sim::ClickMouse(ScreenOf(form, 20, 20));
  EXPECT_EQ(clicks, 1);
}

TEST_F(Framework, AModalFormDisablesTheOthersUntilItCloses) {
  ui::TForm main(ui::FormOptions{false});
  main.SetBounds(0, 0, 400, 300);
  main.Show();
  ui::TForm dialog(ui::FormOptions{false, true, false, &main});
  dialog.SetBounds(50, 50, 100, 100);
  bool mainWasDisabled = false;
  int waits = 0;
  os::sim::SetIdleHook([&] {
    ++waits;
    mainWasDisabled = !os::IsWindowInputEnabled(main.Handle());
    os::sim::RequestClose(dialog.Handle());
  });
  EXPECT_EQ(dialog.ShowModal(), ui::mrCancel);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(mainWasDisabled);
  EXPECT_TRUE(os::IsWindowInputEnabled(main.Handle()));
  EXPECT_FALSE(dialog.Visible());
  // A result set by the program ends the loop with that result.
  os::sim::SetIdleHook([&] { dialog.modalResult = ui::mrOk; });
  EXPECT_EQ(dialog.ShowModal(), ui::mrOk);
}

TEST_F(Framework, AnAutoSizedWrappedLabelShrinksToItsLines) {
  ui::TForm form;
  ui::TLabel* label = new ui::TLabel(&form);
  label->SetParent(&form);
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 200, 400);
  label->SetWordWrap(true);
  const std::u16string text = u"one two three four five six seven eight nine ten eleven twelve";
  label->SetCaption(text);
  label->SetAutoSize(true);
  const os::Size one = os::MeasureText(label->Font().OsFont(), text, os::kTextSingleLine, 0);
  EXPECT_LE(label->Width(), 200);
  EXPECT_GT(label->Width(), 100);
  EXPECT_GT(label->Height(), one.height);  // more than one line
  // Without word wrap the label is one line as wide as the text.
  label->SetWordWrap(false);
  EXPECT_EQ(label->Width(), one.width);
  EXPECT_EQ(label->Height(), one.height);
}

TEST_F(Framework, TheGaugeFillsInProportionAndCentresItsPercentage) {
  ui::TForm form(ui::FormOptions{false});
  form.SetBounds(0, 0, 300, 100);
  form.Show();
  ui::TGauge* gauge = new ui::TGauge(&form);
  gauge->SetParent(&form);
  gauge->SetBounds(10, 10, 202, 16);  // 200 inside the border
  gauge->SetForeColor(os::Rgb(0, 0x80, 0));
  gauge->SetProgress(42);
  bool filled = false;
  for (const auto& c : Painted(form))
    if (c.kind == os::sim::DrawCall::Kind::kFill && c.color == os::Rgb(0, 0x80, 0)) {
      EXPECT_EQ(c.rect, os::RectOf(11, 11, 84, 14));
      filled = true;
    }
  EXPECT_TRUE(filled);
  const auto text = TextCall(form, u"42%");
  EXPECT_TRUE(text.flags & os::kTextCenter);
  gauge->SetProgress(250);
  EXPECT_EQ(gauge->Progress(), 100);
}

TEST_F(Framework, AHintShowsAfterThePauseAndGoesWithThePointer) {
  ui::TForm form(ui::FormOptions{false});
  form.SetBounds(100, 100, 300, 200);
  form.Show();
  ui::TShape* shape = new ui::TShape(&form);
  shape->SetParent(&form);
  shape->SetBounds(10, 10, 50, 50);
  shape->hint = u"Help";
  shape->showHint = true;
  os::sim::MoveMouse(ScreenOf(form, 20, 20));
  os::sim::AdvanceTime(400);
  EXPECT_TRUE(!ui::Application().HintWindow() || !ui::Application().HintWindow()->Visible());
  os::sim::AdvanceTime(200);
  ASSERT_NE(ui::Application().HintWindow(), nullptr);
  EXPECT_TRUE(ui::Application().HintWindow()->Visible());
  EXPECT_EQ(ui::Application().HintWindow()->Text(), u"Help");
  os::sim::MoveMouse(ScreenOf(form, 200, 150));
  EXPECT_FALSE(ui::Application().HintWindow()->Visible());
}
}  // namespace
}  // namespace ui_test
