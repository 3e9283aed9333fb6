#pragma once
// A disk block of the work area: a frame with a header bar, the disk's shell icon, its
// bus label ("PC", "USB-A") and model name, around the disk row that shows the disk.
#include <string>

#include "ui/forms/image.h"
#include "ui/forms/form.h"
#include "ui/widgets/widget_base.h"

inline constexpr os::Color kBlockColor = os::Rgb(0x21, 0x6E, 0x4F);
inline constexpr int kSourceBlockTop = 183;
inline constexpr int kDestinationBlockTop = 329;

class clDiskBlock {
public:
  // The five controls at block top t, for the work area's left and width.
  clDiskBlock(ui::TForm* owner, int top, int left, int width);

  // Shown with the texts and icon (the icon's handle is the block's from now), or hidden
  // and emptied.
  void Show(const std::u16string& bus, const std::u16string& model, os::Handle icon);
  void Hide();
  bool Visible() const { return frame->Visible(); }

  int top;
  ui::TShape* frame;
  ui::TShape* header;
  ui::TImage* icon;
  TclLabel* busLabel;
  TclLabel* modelLabel;
};
