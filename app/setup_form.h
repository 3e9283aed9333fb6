#pragma once
// The settings dialog: the language chooser, whose choice relabels the whole program at
// once and is stored when the dialog closes, and the autostart check box, which applies
// at each click.
#include <functional>

#include "ui/forms/drop_down_list.h"
#include "ui/forms/form.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/widget_base.h"

class TclSetupForm : public ui::TForm {
public:
  TclSetupForm();
  // The controls; false when one could not be made.
  bool Build();
  // Modal over the main form; nothing when the dialog is open already.
  void ShowSetup(const ui::TForm& over);
  void UpdateTexts();
  // The chooser's item made current; nothing for an item without a table.
  void LanguageChanged();

  // Called after each language change, to relabel the rest of the program.
  std::function<void()> onLanguageChanged;
  bool changed = false;
  TclUniLabel* selectLabel = nullptr;
  ui::TUniDropDownList* languages = nullptr;
  TclCaptionCheckBox* autostart = nullptr;
  TclLabelButton* closeButton = nullptr;

private:
  void FillLanguages();
  void AutostartClicked(TclCheckBox* box);
};
