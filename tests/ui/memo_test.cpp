// The read-only memo: its window made with the parent, carrying the text set before and
// after, following its anchors, hidden with the control and gone with it.
#include <gtest/gtest.h>

#include <memory>

#include "ui/forms/memo.h"
#include "ui_rig.h"

namespace ui_test {
namespace {
TEST_F(UiTest, AMemoKeepsItsWindowInStepWithTheControl) {
  auto form = std::make_unique<ui::TForm>(ui::FormOptions{false});
  form->SetBounds(50, 50, 400, 400);
  form->Show();
  auto* memo = new ui::TUniMemo(form.get());
  memo->SetText(u"first line\r\nsecond line");
  memo->SetBounds(8, 36, 384, 320);
  memo->SetAnchors(ui::akAll);
  EXPECT_FALSE(memo->HandleAllocated());
  memo->SetParent(form.get());
  ASSERT_TRUE(memo->HandleAllocated());
  const os::Handle window = memo->Handle();
  auto child = [&] { return os::sim::FindGuiWindow(window); };
  ASSERT_NE(child(), nullptr);
  EXPECT_EQ(child()->kind, os::sim::GuiWindow::Kind::kMemo);
  EXPECT_EQ(child()->parent, form->Handle());
  EXPECT_EQ(child()->title, u"first line\r\nsecond line");
  EXPECT_EQ(child()->bounds, os::RectOf(8, 36, 384, 320));
  struct Step {
    int action;  // 0 resize, 1 text, 2 hide, 3 show, 4 font
    os::Rect bounds;
    const char16_t* text;
    bool shown;
  };
  const Step steps[] = {
      {0, os::RectOf(8, 36, 484, 380), u"first line\r\nsecond line", true},
      {1, os::RectOf(8, 36, 484, 380), u"\u041E\u0448\u0438\u0431\u043A\u0430 \u00B7 \u30A8\u30E9\u30FC", true},
      {2, os::RectOf(8, 36, 484, 380), u"\u041E\u0448\u0438\u0431\u043A\u0430 \u00B7 \u30A8\u30E9\u30FC", false},
      {3, os::RectOf(8, 36, 484, 380), u"\u041E\u0448\u0438\u0431\u043A\u0430 \u00B7 \u30A8\u30E9\u30FC", true},
  };
  for (const Step& s : steps) {
    switch (s.action) {
      case 0: form->SetClientSize(500, 460); break;
      case 1: memo->SetText(s.text); break;
      case 2: memo->SetVisible(false); break;
      case 3: memo->SetVisible(true); break;
    }
    EXPECT_EQ(child()->bounds, s.bounds) << s.action;
    EXPECT_EQ(child()->title, s.text) << s.action;
    EXPECT_EQ(child()->shown, s.shown) << s.action;
  }
  memo->SetFontCharset(204);
  EXPECT_EQ(child()->font.charset, 204);
  // A windowed control is not the form's to paint or to give the mouse.
  EXPECT_EQ(form->ControlAt(100, 100), nullptr);
  delete memo;
  EXPECT_EQ(os::sim::FindGuiWindow(window), nullptr);
}
}  // namespace
}  // namespace ui_test
