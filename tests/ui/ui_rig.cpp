#include "ui_rig.h"

namespace ui_test {
namespace {
struct Listed {
  std::uint32_t id;
  os::Size size;
};
// The bitmap resources of the widgets and dialogs, at their listed sizes.
constexpr Listed kBitmaps[] = {
    {21201, {16, 17}}, {21202, {16, 17}}, {21203, {16, 17}}, {21204, {16, 17}},  {21205, {16, 17}},
    {21206, {16, 17}}, {21210, {32, 32}}, {21211, {32, 32}}, {21212, {32, 32}},  {21213, {32, 32}},
    {21300, {149, 28}}, {21304, {130, 40}}, {21402, {25, 25}}, {21405, {25, 25}}, {21408, {25, 25}},
    {21410, {21, 14}}, {21422, {12, 12}}, {21427, {173, 51}}, {21428, {173, 51}}, {21429, {173, 51}},
};
}  // namespace

void UiTest::SetUp() {
  os::sim::ResetMachine();
  for (const Listed& b : kBitmaps) os::sim::SetBitmapResource(b.id, b.size);
  ASSERT_TRUE(ui::Application().Initialize(u"Kestovar"));
}

void UiTest::TearDown() {
  os::sim::SetIdleHook({});
  ui::Application().Finalize();
  os::sim::ResetMachine();
}

os::Point ScreenOf(ui::TForm& form, int x, int y) { return os::ClientToScreen(form.Handle(), {x, y}); }

std::vector<os::sim::DrawCall> Painted(ui::TForm& form) {
  os::sim::RunPendingMessages();
  const os::sim::GuiWindow* w = os::sim::FindGuiWindow(form.Handle());
  return w ? w->lastPaint : std::vector<os::sim::DrawCall>{};
}

std::vector<os::sim::DrawCall> TextCalls(ui::TForm& form) {
  std::vector<os::sim::DrawCall> texts;
  for (const auto& c : Painted(form))
    if (c.kind == os::sim::DrawCall::Kind::kText) texts.push_back(c);
  return texts;
}

os::sim::DrawCall TextCall(ui::TForm& form, const std::u16string& text) {
  os::sim::DrawCall found;
  bool any = false;
  for (const auto& c : TextCalls(form))
    if (c.text == text) {
      found = c;
      any = true;
    }
  EXPECT_TRUE(any) << "no text drawn";
  return found;
}

std::vector<std::uint32_t> BitmapIds(ui::TForm& form) {
  std::vector<std::uint32_t> ids;
  for (const auto& c : Painted(form)) {
    if (c.kind != os::sim::DrawCall::Kind::kBitmap) continue;
    const os::Pixels* p = os::sim::BitmapPixels(c.image);
    ids.push_back(p && !p->argb.empty() ? (p->argb[p->argb.size() / 2] & 0xFFFFFF) : 0);
  }
  return ids;
}
}  // namespace ui_test
