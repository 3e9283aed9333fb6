#pragma once
// Windows without a system caption or border: a transparent move zone over the title
// strip drags the window, and three invisible resize zones with a grip picture at the
// lower right resize it, never below its minimum size.
#include <cstdint>

#include "ui/forms/form.h"
#include "ui/widgets/widget_base.h"

// Drags its parent form while the left button is held.
class TclFormMove : public ui::TControl {
public:
  explicit TclFormMove(ui::TForm* owner);
  void MouseDown(ui::MouseButton button, ui::ShiftState shift, int x, int y) override;
  void MouseMove(ui::ShiftState shift, int x, int y) override;
  void MouseUp(ui::MouseButton button, ui::ShiftState shift, int x, int y) override;

  bool dragging = false;
  int pressX = 0;
  int pressY = 0;

protected:
  virtual void Drag(int dx, int dy);
};

// Resize modes: the zone and what a drag changes.
inline constexpr int kResizeRight = 2;   // right edge: client width
inline constexpr int kResizeBottom = 8;  // bottom edge: client height
inline constexpr int kResizeCorner = 10;  // lower-right corner: client height, then width

class TclFormResize : public TclFormMove {
public:
  TclFormResize(ui::TForm* owner, int mode);
  int mode;

protected:
  void Drag(int dx, int dy) override;
};

// Clears the caption bar and gives the window its client size.
void RemoveCaption(ui::TForm* form);
// A move zone at (0, 0) of that size; none when it cannot be made.
TclFormMove* AddMoveZone(ui::TForm* form, int width, int height);
// The grip picture and the three zones; false when a part cannot be made.
bool AddResizeGrip(ui::TForm* form, std::int32_t gripBitmapId);
// Centres the form over the other (integer division), even partly off screen.
void CentreOver(ui::TForm* form, const ui::TForm* over);
// Centres over the application's main form; nothing without one.
void CentreOverMainWindow(ui::TForm* form);
// Raises the form's minimum width or height; a larger minimum stays.
void SetMinimumWidth(ui::TForm* form, int value);
void SetMinimumHeight(ui::TForm* form, int value);
// The shell's icon of a path, or of a special folder, as the image's picture.
bool SetShellIconOfPath(ui::TImage* image, const char* path);
bool SetShellIconOfSpecialFolder(ui::TImage* image, int csidl);
