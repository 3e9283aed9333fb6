#pragma once
// A fresh simulated screen and application for each test, the stand-in pictures of the
// programs' bitmap resources at their listed sizes, and a few readers of the last paint.
#include <gtest/gtest.h>

#include <vector>

#include "os/gui.h"
#include "os/sim/sim_gui.h"
#include "os/sim/sim_machine.h"
#include "os/sim/sim_windows.h"
#include "ui/forms/application.h"
#include "ui/forms/form.h"

namespace ui_test {
class UiTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
};

// The screen point of a form's client point.
os::Point ScreenOf(ui::TForm& form, int x, int y);
// Paints what is marked and answers the form's last paint.
std::vector<os::sim::DrawCall> Painted(ui::TForm& form);
// The text calls of the last paint, in order.
std::vector<os::sim::DrawCall> TextCalls(ui::TForm& form);
// The last text call showing exactly this text; fails the test when there is none.
os::sim::DrawCall TextCall(ui::TForm& form, const std::u16string& text);
// The bitmap ids (the stand-ins' colour) drawn in the last paint, in order.
std::vector<std::uint32_t> BitmapIds(ui::TForm& form);
}  // namespace ui_test
