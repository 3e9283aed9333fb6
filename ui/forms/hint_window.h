#pragma once
// The small note that shows a control's hint next to the pointer.
#include <string>

#include "ui/forms/form.h"

namespace ui {
class THintWindow : public TForm {
public:
  THintWindow();
  // Shows the text with its top-left corner at the screen point, kept on the work area.
  void ActivateHint(os::Point at, std::u16string_view text);
  const std::u16string& Text() const { return text; }
  void PaintWindow(os::clCanvas& canvas, const os::Rect& dirty) override;

private:
  std::u16string text;
};
}  // namespace ui
