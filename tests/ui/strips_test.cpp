// The shared creation functions: strips, outline, page button and version label in their
// places, colours and z-order and after a resize, the title strip's move zone, and the
// uninstaller's step indicator row placed and switched between its steps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ui/widgets/control_factory.h"
#include "ui/widgets/step_indicators.h"
#include "ui_rig.h"

namespace ui_test {
namespace {
class Strips : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    form = std::make_unique<ui::TForm>(ui::FormOptions{false});
    form->SetBounds(100, 100, 400, 300);
    form->SetColor(os::Rgb(0xFF, 0xFF, 0xFF));
    form->Show();
  }
  void TearDown() override {
    form.reset();
    UiTest::TearDown();
  }
  // The shape drawn at exactly that rectangle in the last paint.
  const os::sim::DrawCall* ShapeAt(const std::vector<os::sim::DrawCall>& paint, const os::Rect& r) {
    for (const auto& c : paint)
      if (c.kind == os::sim::DrawCall::Kind::kShape && c.rect == r) return &c;
    return nullptr;
  }
  std::unique_ptr<ui::TForm> form;
};

constexpr os::Color kBlack = 0;
constexpr os::Color kGrey = os::Rgb(0xF0, 0xF0, 0xF0);

TEST_F(Strips, EachStripSitsInItsPlaceAndFollowsAResize) {
  struct Case {
    const char* name;
    std::function<ui::TControl*(ui::TForm*)> make;
    os::Rect before, after;  // in a 400 x 300 client area, then in 500 x 350
    bool filled;
    os::Color brush;
    bool atBack;
  };
  const Case cases[] = {
      {"outline", [](ui::TForm* f) { return CreateOutlineBox(f); }, os::RectOf(0, 0, 400, 300),
       os::RectOf(0, 0, 500, 350), false, 0, false},
      {"footer", [](ui::TForm* f) { return CreateFooterStrip(f, 40); }, os::RectOf(0, 260, 400, 40),
       os::RectOf(0, 310, 500, 40), true, kGrey, true},
      {"band", [](ui::TForm* f) { return CreateBandStrip(f, 28, 55); }, os::RectOf(0, 28, 400, 55),
       os::RectOf(0, 28, 500, 55), true, kGrey, true},
      {"title", [](ui::TForm* f) { return CreateTitleStrip(f, kProductTitle, 0, 0); }, os::RectOf(0, 0, 400, 28),
       os::RectOf(0, 0, 500, 28), true, kBlack, false},
      {"logo title", [](ui::TForm* f) { return CreateTitleStrip(f, 21304, 4, 4); }, os::RectOf(0, 0, 400, 44),
       os::RectOf(0, 0, 500, 44), true, kBlack, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form = std::make_unique<ui::TForm>(ui::FormOptions{false});
    form->SetBounds(100, 100, 400, 300);
    form->Show();
    auto* other = new ui::TShape(form.get());  // made first: a strip goes behind it
    other->SetParent(form.get());
    other->SetBounds(150, 150, 10, 10);
    ui::TControl* strip = c.make(form.get());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->BoundsRect(), c.before);
    EXPECT_EQ(form->Controls().front() == strip, c.atBack);
    const auto paint = Painted(*form);
    const os::sim::DrawCall* drawn = ShapeAt(paint, c.before);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->filled, c.filled);
    if (c.filled) {
      EXPECT_EQ(drawn->color, c.brush);
      EXPECT_EQ(drawn->pen, c.brush);  // no outline of another colour
    } else {
      EXPECT_EQ(drawn->penWidth, 1);
    }
    form->SetClientSize(500, 350);
    EXPECT_EQ(strip->BoundsRect(), c.after);
    EXPECT_NE(ShapeAt(Painted(*form), c.after), nullptr);
  }
}

TEST_F(Strips, TheTitlePictureSitsOnTheStripAndAMissingOneMakesNone) {
  TclCustomBox* strip = CreateTitleStrip(form.get(), 21304, 4, 4);
  ASSERT_NE(strip, nullptr);
  const auto ids = BitmapIds(*form);
  ASSERT_EQ(ids, std::vector<std::uint32_t>{21304});
  for (const auto& c : Painted(*form))
    if (c.kind == os::sim::DrawCall::Kind::kBitmap) EXPECT_EQ(c.rect, os::RectOf(4, 4, 130, 40));
  EXPECT_EQ(CreateTitleStrip(form.get(), 29999, 0, 0), nullptr);
  EXPECT_EQ(CreateTitleStrip(nullptr, kProductTitle, 0, 0), nullptr);
}

TEST_F(Strips, TheMovableTitleStripDragsItsForm) {
  TclFormMove* zone = CreateMovableTitleStrip(form.get());
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->BoundsRect(), os::RectOf(0, 0, 400, 28));
  EXPECT_EQ(form->Controls().back(), zone);
  const os::Point from = ScreenOf(*form, 300, 20);  // right of the picture, still the strip
  os::sim::MoveMouse(from);
  os::sim::PressMouse(from);
  os::sim::MoveMouse({from.x - 60, from.y + 25});
  os::sim::ReleaseMouse({from.x - 60, from.y + 25});
  EXPECT_EQ(os::GetWindowBounds(form->Handle()), os::RectOf(40, 125, 400, 300));
  const os::Point below = ScreenOf(*form, 300, 40);
  os::sim::MoveMouse(below);
  os::sim::PressMouse(below);
  os::sim::MoveMouse({below.x + 50, below.y + 50});
  os::sim::ReleaseMouse({below.x + 50, below.y + 50});
  EXPECT_EQ(os::GetWindowBounds(form->Handle()), os::RectOf(40, 125, 400, 300));
}

TEST_F(Strips, APageButtonAndTheVersionLabel) {
  auto* back = new ui::TShape(form.get());
  back->SetParent(form.get());
  TclLabelButton* button = CreatePageButton(form.get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetWidth(), 100);
  EXPECT_EQ(button->GetHeight(), 24);
  EXPECT_FALSE(button->Transparent());
  EXPECT_EQ(form->Controls().back(), button);
  EXPECT_EQ(button->Parent(), form.get());
  ui::TLabel* version = CreateVersionLabel(form.get());
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->Caption(), u"Ver 1.07.02");
  EXPECT_TRUE(version->Transparent());
  EXPECT_EQ(version->BoundsRect().Width(), version->TextExtent().width);
  TextCall(*form, u"Ver 1.07.02");
  TclCaptionCheckBox* box = CreateCaptionCheckBox(form.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->imageId, 21203);
  box->SetState(kThirdState);
  EXPECT_EQ(box->imageId, 21205);
  TclHotImageButton* image = CreateImageButton(form.get(), 21428, 21429, 21427);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->image->imageId, 21428);
  EXPECT_TRUE(image->GetEnabled());
}

class Steps : public Strips {};

constexpr os::Color kActiveFill = os::Rgb(0x00, 0x92, 0x58);
constexpr os::Color kActiveFont = os::Rgb(0xFF, 0xFF, 0xFF);
constexpr os::Color kInactiveFill = os::Rgb(0x16, 0x43, 0x30);
constexpr os::Color kInactiveFont = os::Rgb(0xB5, 0xB5, 0xB5);

TEST_F(Steps, TheRowIsPlacedFromItsStartAndTop) {
  auto row = CreateStepIndicators(form.get(), 3, 21422);  // a 12 x 12 separator
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->markers.size(), 3u);
  row->PlaceVertically(80);
  row->PlaceHorizontally(32);
  struct Where {
    int separatorLeft, squareLeft;
  };
  // separator at x, square 12 + 8 further, next marker 23 + 8 after the square.
  const Where where[] = {{32, 52}, {83, 103}, {134, 154}};
  for (int i = 0; i < 3; ++i) {
    const auto& m = row->markers[i];
    EXPECT_EQ(m.separator->BoundsRect(), os::RectOf(where[i].separatorLeft, 80 + (23 - 12) / 2, 12, 12)) << i;
    EXPECT_EQ(m.shape->BoundsRect(), os::RectOf(where[i].squareLeft, 80, 23, 23)) << i;
    EXPECT_EQ(m.number->BoundsRect(), os::RectOf(where[i].squareLeft, 80, 23, 23)) << i;
    EXPECT_EQ(m.number->Caption(), std::u16string(1, static_cast<char16_t>(u'1' + i))) << i;
    EXPECT_TRUE(m.number->Font().bold);
  }
  EXPECT_EQ(CreateStepIndicators(form.get(), 2, 29999), nullptr);
}

TEST_F(Steps, ShowingAStepColoursItsMarkerAndHidesTheFirstSeparator) {
  auto row = CreateStepIndicators(form.get(), 3, 21422);
  ASSERT_NE(row, nullptr);
  row->activeFill = kActiveFill;
  row->activeFont = kActiveFont;
  row->inactiveFill = kInactiveFill;
  row->inactiveFont = kInactiveFont;
  row->PlaceVertically(80);
  row->PlaceHorizontally(32);
  // Nothing shows before the first step.
  EXPECT_TRUE(TextCalls(*form).empty());
  EXPECT_TRUE(BitmapIds(*form).empty());
  struct Case {
    int k;
    int active;  // index of the marker in the active colours; -1 for none
    bool shown;
  };
  const Case cases[] = {{1, 0, true}, {2, 1, true}, {3, 2, true}, {4, -1, true}, {0, -1, false}, {2, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    row->ShowStep(c.k);
    // Painted by the step itself: the form's marked area is drawn before it returns.
    const os::sim::GuiWindow* w = os::sim::FindGuiWindow(form->Handle());
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->invalid);
    for (int i = 0; i < 3; ++i) {
      const auto& m = row->markers[i];
      EXPECT_EQ(m.shape->Visible(), c.shown) << i;
      EXPECT_EQ(m.number->Visible(), c.shown) << i;
      EXPECT_EQ(m.separator->Visible(), c.shown && i != 0) << i;
      const bool active = i == c.active;
      EXPECT_EQ(m.shape->BrushColor(), active ? kActiveFill : kInactiveFill) << i;
      EXPECT_EQ(m.number->Font().color, active ? kActiveFont : kInactiveFont) << i;
    }
    const auto texts = TextCalls(*form);
    ASSERT_EQ(texts.size(), c.shown ? 3u : 0u);
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(texts[i].color, static_cast<int>(i) == c.active ? kActiveFont : kInactiveFont) << i;
    EXPECT_EQ(BitmapIds(*form).size(), c.shown ? 2u : 0u);
  }
}
}  // namespace
}  // namespace ui_test
