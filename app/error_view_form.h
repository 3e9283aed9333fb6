#pragma once
// The error-view window: a resizable window with a read-only memo and a Close button.
// Start-up builds it; no command of the program opens it.
#include "ui/forms/form.h"
#include "ui/forms/memo.h"
#include "ui/widgets/buttons.h"

class TFormErrorView : public ui::TForm {
public:
  TFormErrorView();
  bool Build();
  void UpdateTexts();

  ui::TUniMemo* memo = nullptr;
  TclLabelButton* closeButton = nullptr;
};
