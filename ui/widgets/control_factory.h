#pragma once
// The controls both programs make the same way: each is created for its owner, shown on
// it, and answered; none when it cannot be had (what was made stays with the owner).
#include <cstdint>

#include "ui/widgets/buttons.h"
#include "ui/widgets/check_box.h"
#include "ui/forms/form.h"
#include "ui/widgets/form_move.h"
#include "ui/widgets/widget_base.h"

// The programs' version, shown as "Ver 1.07.02".
inline constexpr std::int32_t kProgramVersion = 10702;
// The strips' grey.
inline constexpr os::Color kStripColor = os::Rgb(0xF0, 0xF0, 0xF0);
// The usual title strip: the product title picture at (0, 0) over a black strip this high.
inline constexpr std::int32_t kProductTitle = 21300;
inline constexpr int kTitleStripHeight = 28;

// A label button of 100 x 24 in front of the owner's controls.
TclLabelButton* CreatePageButton(ui::TForm* owner);
// A hot image button with the three pictures, enabled.
TclHotImageButton* CreateImageButton(ui::TForm* owner, std::int32_t normalId, std::int32_t disabledId,
                                     std::int32_t hotId);
// A caption check box with the program's check pictures 21201 to 21206.
TclCaptionCheckBox* CreateCaptionCheckBox(ui::TForm* owner);
// A 1-pixel frame round the owner's whole client area, kept there on resizing.
TclCustomBox* CreateOutlineBox(ui::TForm* owner);
// A grey strip of that height along the bottom, behind everything.
TclCustomBox* CreateFooterStrip(ui::TForm* owner, int height);
// A grey strip across the owner at that top and height, behind everything.
TclCustomBox* CreateBandStrip(ui::TForm* owner, int top, int height);
// A black strip across the top, as high as the picture's bottom, with the picture at (x, y).
TclCustomBox* CreateTitleStrip(ui::TForm* owner, std::int32_t imageId, int x, int y);
// The usual title strip with a move zone over it, by which the owner is dragged.
TclFormMove* CreateMovableTitleStrip(ui::TForm* owner);
// "Ver 1.07.02", transparent and sized to its text.
ui::TLabel* CreateVersionLabel(ui::TForm* owner);
// The version label in white on the title strip, right of the title picture.
ui::TLabel* CreateTitleVersionLabel(ui::TForm* owner);
