#include "ui/widgets/progress.h"

#include <cmath>

TclStdProgress::TclStdProgress(ui::TForm* owner) : TclCustomProgress(owner), gauge(new ui::TGauge(owner)) {
  gauge->SetRange(0, 100);
  const os::Rect b = gauge->BoundsRect();
  SetBounds(b.left, b.top, b.Width(), b.Height());
}

void TclStdProgress::SetParent(ui::TForm* form) {
  TclCustomProgress::SetParent(form);
  gauge->SetParent(form);
  if (form) gauge->SetHeight(kProgressHeight);
}

void TclStdProgress::SetAnchors(ui::Anchors value) {
  TclCustomProgress::SetAnchors(value);
  gauge->SetAnchors(value);
}

void TclStdProgress::SetVisible(bool value) {
  TclCustomProgress::SetVisible(value);
  gauge->SetVisible(value);
}

void TclStdProgress::SetTop(int top) {
  TclCustomProgress::SetTop(top);
  gauge->SetTop(top);
}

void TclStdProgress::SetLeft(int left) {
  TclCustomProgress::SetLeft(left);
  gauge->SetLeft(left);
}

void TclStdProgress::SetWidth(int width) {
  TclCustomProgress::SetWidth(width);
  gauge->SetWidth(width);
}

void TclStdProgress::SetHeight(int height) {
  TclCustomProgress::SetHeight(height);
  gauge->SetHeight(height);
}

void TclStdProgress::SetPosition(float percent) {
  // The cast is undefined outside int's range and for NaN; the gauge keeps 0..100 anyway.
  if (!(percent > 0)) percent = 0;
  if (percent > 100) percent = 100;
  gauge->SetProgress(static_cast<int>(std::trunc(percent)));
}
