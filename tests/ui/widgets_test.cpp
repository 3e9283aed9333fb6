// The buttons' hot, normal and disabled looks on enter, leave, enable and disable, the
// check box's states, and the resize zones with the grip and the minimum size.
#include <gtest/gtest.h>

#include <memory>

#include "ui/widgets/buttons.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/form_move.h"
#include "ui_rig.h"

namespace ui_test {
namespace {
// Each test gets a fresh visible form at screen position 200, 100, sized 400 by 300. The widgets
// are built with the form as their constructor argument and the tests never delete them.
class Widgets : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    form = std::make_unique<ui::TForm>(ui::FormOptions{false});
    form->SetBounds(200, 100, 400, 300);
    form->Show();
  }
  void TearDown() override {
    // Released here because members are destroyed after TearDown: left to the unique_ptr, the form
    // would outlive whatever UiTest::TearDown takes down.
    form.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<ui::TForm> form;
};

// In the label button test, purple is the hot look, 0 the normal one and grey the disabled one.
// White is the image button's disabled caption.
constexpr os::Color kPurple = os::Rgb(0x80, 0, 0x80);
constexpr os::Color kGrey = os::Rgb(0x80, 0x80, 0x80);
constexpr os::Color kWhite = os::Rgb(0xFF, 0xFF, 0xFF);

TEST_F(Widgets, ALabelButtonChangesColoursOnEnterLeaveAndEnabling) {
  auto* b = new TclLabelButton(form.get());
  b->SetParent(form.get());
  b->SetButtonBounds(20, 20, 100, 24);
  b->SetCaption(u"Start");
  int clicks = 0;
  b->SetClickHandler([&](ui::TControl*) { ++clicks; });
  const os::Point inside = ScreenOf(*form, 60, 30);
  const os::Point outside = ScreenOf(*form, 300, 200);
  // The steps build on each other: a row starts from the state and pointer position the previous
  // row left. The clicks column is a running total, not a count per step.
  struct Step {
    int action;  // 0 enter, 1 leave, 2 disable, 3 enable, 4 click
    os::Color font, pen;
    os::CursorShape cursor;
    int clicks;
  };
  // The pointer has left before the button is disabled. The click on the disabled button brings it
  // back over the button without counting, which is why enabling then expects the hot look with no
  // further move.
  const Step steps[] = {
      {0, kPurple, kPurple, os::CursorShape::kHand, 0},
      {1, 0, 0, os::CursorShape::kHand, 0},
      {2, kGrey, kGrey, os::CursorShape::kArrow, 0},
      {4, kGrey, kGrey, os::CursorShape::kArrow, 0},  // disabled: no click
      {3, kPurple, kPurple, os::CursorShape::kHand, 0},  // still under the pointer: hot
      {4, kPurple, kPurple, os::CursorShape::kHand, 1},  // the stored handler fires again
  };
  for (const Step& s : steps) {
    switch (s.action) {
      case 0: os::sim::MoveMouse(inside); break;
      case 1: os::sim::MoveMouse(outside); break;
      case 2: b->SetEnabled(false); break;
      case 3: b->SetEnabled(true); break;
      case 4: os::sim::ClickMouse(inside); break;
    }
    EXPECT_EQ(b->Font().color, s.font) << s.action;
    EXPECT_EQ(b->Frame()->PenColor(), s.pen) << s.action;
    EXPECT_EQ(b->Cursor(), s.cursor) << s.action;
    EXPECT_EQ(clicks, s.clicks) << s.action;
    // The checks above read properties. This one reads the painted text, so a colour that changes
    // without a repaint fails here.
    EXPECT_EQ(TextCall(*form, u"Start").color, s.font) << s.action;
  }
  // The caption sits inside the frame by the pen width.
  EXPECT_EQ(b->BoundsRect(), os::RectOf(21, 21, 98, 22));
  // GetLeft and GetWidth answer the outer box given to SetButtonBounds, while BoundsRect is the
  // caption inside the frame. With a pen of 1, left 20 becomes 21, width 100 becomes 98 and height
  // 24 becomes 22.
  EXPECT_EQ(b->GetLeft(), 20);
  EXPECT_EQ(b->GetWidth(), 100);
}

TEST_F(Widgets, AHotImageButtonShowsItsHotPictureOnlyWithAHandler) {
  constexpr std::int32_t kNormal = 21428, kDisabled = 21429, kHot = 21427;
  auto* b = new TclHotImageButton(form.get());
  b->normalId = kNormal;
  b->disabledId = kDisabled;
  b->hotId = kHot;
  b->SetParent(form.get());
  b->SetLeft(10);
  b->SetTop(10);
  const os::Point inside = ScreenOf(*form, 50, 30);
  const os::Point outside = ScreenOf(*form, 300, 250);
  // No size is set in this test, so 173 by 51 has to come from the button itself.
  EXPECT_EQ(b->GetWidth(), 173);
  EXPECT_EQ(b->GetHeight(), 51);
  // Without a handler: never hot, default cursor.
  os::sim::MoveMouse(inside);
  EXPECT_EQ(b->image->imageId, kNormal);
  EXPECT_EQ(b->Cursor(), os::CursorShape::kArrow);
  // Leaving before the handler is set makes the first table row a real enter.
  os::sim::MoveMouse(outside);
  int clicks = 0;
  b->SetClickHandler([&](ui::TControl*) { ++clicks; });
  struct Step {
    int action;  // 0 enter, 1 leave, 2 disable, 3 enable
    std::int32_t id;
    os::Color font;
    os::CursorShape cursor;
  };
  // The fourth row moves onto the disabled button. Nothing changes to the eye, but the pointer is
  // now inside, so the enable in the last row goes straight to hot.
  const Step steps[] = {
      {0, kHot, 0, os::CursorShape::kHand},
      {1, kNormal, 0, os::CursorShape::kHand},
      {2, kDisabled, kWhite, os::CursorShape::kArrow},
      {0, kDisabled, kWhite, os::CursorShape::kArrow},
      {3, kHot, 0, os::CursorShape::kHand},
  };
  for (const Step& s : steps) {
    switch (s.action) {
      case 0: os::sim::MoveMouse(inside); break;
      case 1: os::sim::MoveMouse(outside); break;
      case 2: b->SetEnabled(false); break;
      case 3: b->SetEnabled(true); break;
    }
    EXPECT_EQ(b->image->imageId, s.id) << s.action;
    EXPECT_EQ(b->Font().color, s.font) << s.action;
    EXPECT_EQ(b->Cursor(), s.cursor) << s.action;
    const auto ids = BitmapIds(*form);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], static_cast<std::uint32_t>(s.id)) << s.action;
  }
  // One click while disabled and one while enabled must add up to 1.
  b->SetEnabled(false);
  os::sim::ClickMouse(inside);
  EXPECT_EQ(clicks, 0);
  b->SetEnabled(true);
  os::sim::ClickMouse(inside);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ACheckBoxCyclesThroughItsStates) {
  auto* box = new TclCheckBox(form.get());
  box->checkedId = 21201;
  box->checkedDisabledId = 21202;
  box->uncheckedId = 21203;
  box->uncheckedDisabledId = 21204;
  box->thirdId = 21205;
  box->thirdDisabledId = 21206;
  box->SetParent(form.get());
  box->SetLeft(30);
  box->SetTop(30);
  int changes = 0, afterClicks = 0;
  // onChange counts real changes of state, whether from a click or from SetState. onAfterClick
  // counts clicks that took effect.
  box->onChange = [&](TclCheckBox*) { ++changes; };
  box->onAfterClick = [&](TclCheckBox*) { ++afterClicks; };
  const os::Point on = ScreenOf(*form, 35, 35);
  struct Step {
    int action;  // 0 click, 1 set third, 2 set 3, 3 set same, 4 disable, 5 enable
    std::uint8_t state;
    std::int32_t id;
    int changes;
  };
  // A click on the third state goes to 0, not on to 1. Setting 3, which is out of range, or the
  // current state again changes nothing and leaves the count at 4. Disabling swaps 21205 for 21206
  // but keeps state 2, so enabling brings 21205 back.
  const Step steps[] = {
      {0, 1, 21201, 1}, {0, 0, 21203, 2}, {1, 2, 21205, 3}, {0, 0, 21203, 4}, {2, 0, 21203, 4},
      {3, 0, 21203, 4}, {1, 2, 21205, 5}, {4, 2, 21206, 5}, {0, 2, 21206, 5}, {5, 2, 21205, 5},
  };
  for (const Step& s : steps) {
    switch (s.action) {
      case 0: os::sim::ClickMouse(on); break;
      case 1: box->SetState(kThirdState); break;
      case 2: box->SetState(3); break;
      case 3: box->SetState(box->State()); break;
      case 4: box->SetEnabled(false); break;
      case 5: box->SetEnabled(true); break;
    }
    EXPECT_EQ(box->State(), s.state) << s.action;
    EXPECT_EQ(box->imageId, s.id) << s.action;
    EXPECT_EQ(changes, s.changes) << s.action;
  }
  // Two clicks before the third state and one out of it. The click on the disabled box and the
  // SetState calls do not count.
  EXPECT_EQ(afterClicks, 2 + 1);
  // The box ends in the third state, so Checked is true for that state too.
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(box->Width(), 16);
  EXPECT_EQ(box->Height(), 17);
}

TEST_F(Widgets, ACaptionCheckBoxCutsItsCaptionAtTheWidthLimit) {
  auto* box = new TclCaptionCheckBox(form.get());
  box->uncheckedId = 21203;
  box->SetParent(form.get());
  box->SetLeft(10);
  box->SetTop(10);
  const std::u16string text = u"Load automatically on windows startup";
  box->SetCaption(text);
  // Measured rather than written as a number, since it depends on the font. The total is the 16
  // wide box, a gap of 8 and the caption.
  const int full = box->caption->Width();
  EXPECT_EQ(box->GetWidth(), 16 + full + 8);
  EXPECT_EQ(box->caption->Left(), 10 + 16 + 8);
  EXPECT_EQ(box->caption->Top(), 14);
  EXPECT_TRUE(box->caption->hint.empty());
  // The limit covers the whole control: 100 - 16 - 8 leaves 76 for the caption. The hint was empty
  // while the caption fitted and holds the full text once it is cut.
  box->SetWidthLimit(100);
  EXPECT_EQ(box->caption->Width(), 100 - 16 - 8);
  EXPECT_EQ(box->GetWidth(), 100);
  EXPECT_EQ(box->caption->hint, text);
  // Clicking the caption toggles the box.
  os::sim::ClickMouse(ScreenOf(*form, box->caption->Left() + 5, box->caption->Top() + 5));
  EXPECT_EQ(box->State(), kChecked);
}

TEST_F(Widgets, TheGripAndEdgesResizeDownToTheMinimumAndNoFurther) {
  form->SetClientSize(400, 300);
  form->SetMinSize(300, 250);
  ASSERT_TRUE(AddResizeGrip(form.get(), 21422));
  std::vector<os::Rect> zones;
  // Collected in the order of the form's controls, which the indexes below rely on. The rectangles
  // are copies and do not follow later resizes.
  for (ui::TControl* c : form->Controls())
    if (dynamic_cast<TclFormResize*>(c)) zones.push_back(c->BoundsRect());
  ASSERT_EQ(zones.size(), 3u);
  EXPECT_EQ(zones[0], os::RectOf(394, 0, 6, 300));   // right edge
  EXPECT_EQ(zones[1], os::RectOf(0, 294, 400, 6));   // bottom edge
  EXPECT_EQ(zones[2], os::RectOf(388, 288, 12, 12));  // corner: the grip
  struct Drag {
    os::Point from;  // client
    int dx, dy;
    os::Size after;
  };
  // Each drag starts from the size the one before left, so the start points move with the edges.
  // The first point, 395, 290, lies in both the right edge and the corner zone, and the corner
  // must win. The last drag asks for 80 by 0 and is held at 300 by 250.
  const Drag drags[] = {
      {{395, 290}, -50, -20, {350, 280}},  // corner: both at once
      {{347, 100}, 30, 40, {380, 280}},    // right edge: width only
      {{100, 277}, 70, 20, {380, 300}},    // bottom edge: height only
      {{375, 295}, -300, -300, {300, 250}},  // never below the minimum
  };
  for (const Drag& d : drags) {
    const os::Point from = ScreenOf(*form, d.from.x, d.from.y);
    os::sim::MoveMouse(from);
    os::sim::PressMouse(from);
    // The halfway move resizes the form in the middle of the drag. Were the offset added to the
    // already changed size, the first drag would give 400 - 25 - 50 = 325 instead of 350.
    os::sim::MoveMouse({from.x + d.dx / 2, from.y + d.dy / 2});
    os::sim::MoveMouse({from.x + d.dx, from.y + d.dy});
    os::sim::ReleaseMouse({from.x + d.dx, from.y + d.dy});
    EXPECT_EQ(os::GetClientSize(form->Handle()), d.after) << d.from.x << "," << d.from.y;
  }
  // The grip follows the corner.
  EXPECT_EQ(zones.size(), 3u);
  // Read afresh from the controls: at 300 by 250 the 12 by 12 corner belongs at 288, 238.
  for (ui::TControl* c : form->Controls())
    if (auto* z = dynamic_cast<TclFormResize*>(c); z && z->mode == kResizeCorner)
      EXPECT_EQ(c->BoundsRect(), os::RectOf(288, 238, 12, 12));
}

TEST_F(Widgets, TheTitleStripMovesTheWindowWithTheLeftButtonOnly) {
  ASSERT_NE(AddMoveZone(form.get(), form->ClientWidth(), 28), nullptr);
  const os::Point from = ScreenOf(*form, 50, 10);
  os::sim::MoveMouse(from);
  // The argument true picks the other mouse button. That drag must leave the form where it was,
  // which also keeps the point in from valid for the second drag.
  os::sim::PressMouse(from, true);
  os::sim::MoveMouse({from.x + 40, from.y + 30});
  os::sim::ReleaseMouse({from.x + 40, from.y + 30}, true);
  EXPECT_EQ(form->Left(), 200);
  EXPECT_EQ(form->Top(), 100);
  os::sim::MoveMouse(from);
  os::sim::PressMouse(from);
  os::sim::MoveMouse({from.x + 40, from.y + 30});
  os::sim::MoveMouse({from.x + 45, from.y + 35});
  os::sim::ReleaseMouse({from.x + 45, from.y + 35});
  // The end offset of 45, 35 counts once from the press: 200 + 45 and 100 + 35. Adding up both
  // moves would give 285, 165.
  EXPECT_EQ(os::GetWindowBounds(form->Handle()), os::RectOf(245, 135, 400, 300));
}
}  // namespace
}  // namespace ui_test
