#pragma once
// The figures of a running clone: time estimated and elapsed, bytes read and written in
// the left column, the overall bar and the status line over the bottom strip, and the
// Cancel button where Start sits.
#include <cstdint>

#include "engine/copy/progress_step.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/progress.h"
#include "ui/widgets/widget_base.h"

class clMainProcessPanel {
public:
  // Hidden; the separator line gives the bar's place (left, top, width).
  clMainProcessPanel(ui::TForm* owner, int separatorLeft, int separatorTop, int separatorWidth);

  void SetVisible(bool value);
  // Bar 0, the four values empty.
  void Reset();
  void UpdateTexts();
  // The overall figures of the run's root step.
  void ShowFigures(const clStep& overall, std::uint32_t now);

  TclUniLabel* readCaption;
  TclLabel* readValue;
  TclUniLabel* writeCaption;
  TclLabel* writeValue;
  TclUniLabel* totalCaption;
  TclLabel* totalValue;
  TclUniLabel* elapsedCaption;
  TclLabel* elapsedValue;
  TclLabelButton* cancelButton;
  TclStdProgress* overallBar;
  TclUniLabel* statusLine;
};
