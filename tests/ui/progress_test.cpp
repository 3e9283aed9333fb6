// The progress bars: the interface's neutral answers, and the gauge-drawn bar's position
// truncated toward zero, its height with a parent, and its place, size, anchors and
// visibility passed on to the gauge that paints it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "ui/widgets/progress.h"
#include "ui_rig.h"

namespace ui_test {
namespace {
class Progress : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    form = std::make_unique<ui::TForm>(ui::FormOptions{false});
    form->SetBounds(100, 100, 400, 200);
    form->Show();
  }
  void TearDown() override {
    form.reset();
    UiTest::TearDown();
  }
  // The bar's fill in the last paint: the fill in the fore colour; {} when there is none.
  os::Rect Filled(os::Color fore) {
    os::Rect filled;
    for (const auto& c : Painted(*form))
      if (c.kind == os::sim::DrawCall::Kind::kFill && c.color == fore) filled = c.rect;
    return filled;
  }
  std::unique_ptr<ui::TForm> form;
};

constexpr os::Color kGreen = os::Rgb(0x21, 0x6E, 0x4F);

TEST_F(Progress, TheInterfaceAnswersItsNeutralValues) {
  TclCustomProgress bar(nullptr);
  bar.SetPosition(50);
  bar.SetForeColor(kGreen);
  bar.SetBackColor(0);
  bar.SetBorderStyle(ui::BorderStyle::kSingle);
  bar.SetShowText(false);
  EXPECT_EQ(bar.GetPosition(), 0.0f);
  EXPECT_EQ(bar.GetForeColor(), 0u);
  EXPECT_EQ(bar.GetBackColor(), os::Rgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(bar.GetBorderStyle(), ui::BorderStyle::kNone);
  EXPECT_TRUE(bar.GetShowText());
  EXPECT_EQ(bar.GetFont(), bar.Font());
}

TEST_F(Progress, ThePositionIsTruncatedTowardZeroAndKeptWithinTheRange) {
  auto* bar = new TclStdProgress(form.get());
  bar->SetParent(form.get());
  bar->SetLeft(10);
  bar->SetTop(20);
  bar->SetWidth(202);  // 200 inside the 1-pixel border
  bar->SetForeColor(kGreen);
  struct Case {
    float set;
    float position;
    const char16_t* text;
    int fill;
  };
  const Case cases[] = {
      {99.9f, 99, u"99%", 198}, {100, 100, u"100%", 200}, {0.99f, 0, u"0%", 0},  {42, 42, u"42%", 84},
      {-3.5f, 0, u"0%", 0},     {250, 100, u"100%", 200}, {50.5f, 50, u"50%", 100},
      {std::numeric_limits<float>::quiet_NaN(), 0, u"0%", 0},
      {std::numeric_limits<float>::infinity(), 100, u"100%", 200},
  };
  for (const Case& c : cases) {
    bar->SetPosition(c.set);
    EXPECT_EQ(bar->GetPosition(), c.position) << c.set;
    const os::sim::DrawCall text = TextCall(*form, c.text);
    EXPECT_EQ(text.rect, os::RectOf(11, 21, 200, 14)) << c.set;
    EXPECT_EQ(text.flags & os::kTextCenter, os::kTextCenter) << c.set;
    EXPECT_EQ(Filled(kGreen).Width(), c.fill) << c.set;
  }
}

TEST_F(Progress, WithAParentTheBarIs16HighUntilAHeightIsSet) {
  auto* bar = new TclStdProgress(form.get());
  bar->SetHeight(40);
  EXPECT_EQ(bar->GetHeight(), 40);
  bar->SetParent(form.get());
  EXPECT_EQ(bar->GetHeight(), 16);
  EXPECT_EQ(bar->gauge->Parent(), form.get());
  bar->SetHeight(22);
  EXPECT_EQ(bar->GetHeight(), 22);
  EXPECT_EQ(bar->gauge->Height(), 22);
}

TEST_F(Progress, PlaceSizeAnchorsAndVisibilityReachThePaintedGauge) {
  form->SetClientSize(400, 200);
  auto* bar = new TclStdProgress(form.get());
  bar->SetParent(form.get());
  bar->SetLeft(8);
  bar->SetTop(48);
  bar->SetWidth(345);
  bar->SetAnchors(ui::akLeft | ui::akRight | ui::akBottom);
  bar->SetBackColor(os::Rgb(0xFF, 0xFF, 0xFF));
  bar->SetForeColor(kGreen);
  bar->SetBorderStyle(ui::BorderStyle::kNone);
  bar->SetPosition(100);
  EXPECT_EQ(bar->gauge->BoundsRect(), os::RectOf(8, 48, 345, 16));
  EXPECT_EQ(Filled(kGreen), os::RectOf(8, 48, 345, 16));
  form->SetClientSize(450, 230);
  EXPECT_EQ(bar->gauge->BoundsRect(), os::RectOf(8, 78, 395, 16));
  EXPECT_EQ(Filled(kGreen), os::RectOf(8, 78, 395, 16));
  bar->SetShowText(false);
  EXPECT_TRUE(TextCalls(*form).empty());
  bar->SetShowText(true);
  EXPECT_EQ(TextCalls(*form).size(), 1u);
  bar->SetVisible(false);
  EXPECT_FALSE(bar->gauge->Visible());
  EXPECT_TRUE(TextCalls(*form).empty());
  EXPECT_EQ(Filled(kGreen), os::Rect{});
  bar->SetVisible(true);
  EXPECT_EQ(Filled(kGreen), os::RectOf(8, 78, 395, 16));
}

TEST_F(Progress, ThePercentageTakesTheGaugesFontAndBringToFrontRaisesTheGauge) {
  auto* bar = new TclStdProgress(form.get());
  bar->SetParent(form.get());
  bar->SetWidth(100);
  auto* cover = new ui::TShape(form.get());
  cover->SetParent(form.get());
  cover->SetBounds(0, 0, 300, 100);
  ui::TFont f = bar->GetFont();
  f.color = os::Rgb(0xFF, 0xFF, 0xFF);
  f.bold = true;
  bar->SetFont(f);
  EXPECT_EQ(bar->gauge->Font(), f);
  bar->BringToFront();
  EXPECT_EQ(form->Controls().back(), bar->gauge);
  const os::sim::DrawCall text = TextCall(*form, u"0%");
  EXPECT_EQ(text.color, os::Rgb(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(text.font.weight, os::kFontBold);
}
}  // namespace
}  // namespace ui_test
