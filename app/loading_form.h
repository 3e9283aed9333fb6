#pragma once
// The splash of start-up: the product logo over a bar that the initialisation steps move
// from 0 to 100, shown until the main window's first activation.
#include "ui/forms/form.h"
#include "ui/forms/gauge.h"
#include "ui/forms/label.h"
#include "ui/forms/shape.h"
#include "ui/widgets/widget_base.h"

class TFormLoading : public ui::TForm {
public:
  TFormLoading();
  // Coloured, the logo added, centred and shown at 0; false when it could not be built.
  bool ShowLoading();
  // The bar at value (kept within 0..100), drawn before the next step runs.
  void SetProgress(int value);
  int Progress() const { return bar ? bar->Progress() : 0; }

  ui::TShape* back = nullptr;
  ui::TLabel* loadingLabel = nullptr;
  ui::TGauge* bar = nullptr;
  TclResImage* logo = nullptr;
};
