#pragma once
// A horizontal bar filled from the left in proportion to its progress, with the
// percentage as text in its centre.
#include <string>

#include "ui/forms/control.h"

namespace ui {
enum class BorderStyle { kNone, kSingle };

class TGauge : public TControl {
public:
  explicit TGauge(TForm* owner);

  int MinValue() const { return minValue; }
  int MaxValue() const { return maxValue; }
  void SetRange(int minimum, int maximum);
  int Progress() const { return progress; }
  // Kept within the range.
  void SetProgress(int value);
  int PercentDone() const;
  // The text shown: "42%".
  std::u16string PercentText() const;

  os::Color ForeColor() const { return foreColor; }
  void SetForeColor(os::Color value);
  os::Color BackColor() const { return backColor; }
  void SetBackColor(os::Color value);
  BorderStyle Border() const { return border; }
  void SetBorder(BorderStyle value);
  bool ShowText() const { return showText; }
  void SetShowText(bool value);

  void Paint(os::clCanvas& canvas) override;

private:
  int minValue = 0;
  int maxValue = 100;
  int progress = 0;
  os::Color foreColor = 0;
  os::Color backColor = os::Rgb(0xFF, 0xFF, 0xFF);
  BorderStyle border = BorderStyle::kSingle;
  bool showText = true;
};
}  // namespace ui
