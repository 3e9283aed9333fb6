#pragma once
// What the dock's page shows when the disks cannot be opened (no administrator rights and
// no proxy driver): a line that says so in the source block's place, and a button that
// starts the program again with administrator rights.
#include <functional>

#include "ui/forms/form.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/widget_base.h"

class clAccessNotice {
public:
  // The line across the work area at top; the button (owned by the form, styled by the
  // caller) keeps its right edge where it stands.
  clAccessNotice(ui::TForm* owner, int left, int top, int width, TclLabelButton* button);

  void SetVisible(bool value);
  bool Visible() const { return text->Visible(); }
  // Texts of the current language; the button widens to its caption.
  void UpdateTexts();

  TclUniLabel* text;
  TclLabelButton* button;  // not owned

private:
  int buttonRight;
};
