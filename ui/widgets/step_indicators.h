#pragma once
// The uninstaller's row of numbered step markers: each a separator picture, then a
// rounded square with the step's number, the current step in colours of its own.
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/forms/form.h"
#include "ui/forms/label.h"
#include "ui/widgets/widget_base.h"

inline constexpr int kStepMarkerSize = 23;

struct clStepIndicators {
  struct Marker {
    TclResImage* separator = nullptr;
    TclCustomBox* shape = nullptr;
    ui::TLabel* number = nullptr;
  };
  int count = 0;
  os::Color activeFill = 0;
  os::Color activeFont = 0;
  os::Color inactiveFill = 0;
  os::Color inactiveFont = 0;
  std::vector<Marker> markers;  // count of them; the controls belong to the owner form

  // Squares and numbers at top y, separators centred on them.
  void PlaceVertically(int y);
  // From x: the separator, 8 pixels, the square; 8 pixels to the next marker.
  void PlaceHorizontally(int x);
  // 0 hides the row; otherwise the row shows with marker k current (none for k past the
  // last) and without the first separator, and is painted at once.
  void ShowStep(int k);
};

// The row of n markers, hidden; none when a part or the separator picture cannot be had.
std::unique_ptr<clStepIndicators> CreateStepIndicators(ui::TForm* owner, int n, std::int32_t separatorId);
