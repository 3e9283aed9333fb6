#pragma once
// Horizontal percentage bars behind one interface, so that the bar that draws them can be
// exchanged; the one in use draws through the framework's gauge.
#include "ui/forms/gauge.h"
#include "ui/widgets/widget_base.h"

// The height a bar takes when it gets its parent.
inline constexpr int kProgressHeight = 16;

// The interface: every operation does nothing or answers its neutral value here.
class TclCustomProgress : public TclCustomControl {
public:
  explicit TclCustomProgress(ui::TForm* owner) : TclCustomControl(owner) {}

  virtual float GetPosition() const { return 0; }
  virtual void SetPosition(float percent) {}
  virtual os::Color GetForeColor() const { return 0; }
  virtual void SetForeColor(os::Color value) {}
  virtual os::Color GetBackColor() const { return os::Rgb(0xFF, 0xFF, 0xFF); }
  virtual void SetBackColor(os::Color value) {}
  virtual ui::TFont GetFont() const { return Font(); }
  virtual void SetBorderStyle(ui::BorderStyle value) {}
  virtual ui::BorderStyle GetBorderStyle() const { return ui::BorderStyle::kNone; }
  virtual bool GetShowText() const { return true; }
  virtual void SetShowText(bool value) {}
};

// The bar drawn by a gauge of range 0..100 that belongs to the same owner; the control
// itself paints nothing and passes place, size, visibility and anchors on to the gauge.
class TclStdProgress : public TclCustomProgress {
public:
  explicit TclStdProgress(ui::TForm* owner);

  // With a parent the gauge is 16 pixels high until a height is set.
  void SetParent(ui::TForm* form) override;
  void SetAnchors(ui::Anchors value) override;
  void SetVisible(bool value) override;
  void SetTop(int top) override;
  void SetLeft(int left) override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;
  int GetHeight() const override { return gauge->Height(); }
  void BringToFront() override { gauge->BringToFront(); }
  // The font of the percentage text; its colour is the text's.
  ui::TFont GetFont() const override { return gauge->Font(); }
  void SetFont(const ui::TFont& value) override { gauge->SetFont(value); }

  float GetPosition() const override { return static_cast<float>(gauge->Progress()); }
  // Truncated toward zero: 99.9 shows 99.
  void SetPosition(float percent) override;
  os::Color GetForeColor() const override { return gauge->ForeColor(); }
  void SetForeColor(os::Color value) override { gauge->SetForeColor(value); }
  os::Color GetBackColor() const override { return gauge->BackColor(); }
  void SetBackColor(os::Color value) override { gauge->SetBackColor(value); }
  void SetBorderStyle(ui::BorderStyle value) override { gauge->SetBorder(value); }
  ui::BorderStyle GetBorderStyle() const override { return gauge->Border(); }
  bool GetShowText() const override { return gauge->ShowText(); }
  void SetShowText(bool value) override { gauge->SetShowText(value); }

  ui::TGauge* gauge;
};
