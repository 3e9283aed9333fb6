#pragma once
// Check boxes: an image per check state that toggles on click, and the same with a
// Unicode caption to its right.
#include <cstdint>

#include "ui/widgets/widget_base.h"

class TclCheckBox;
using TclCheckBoxEvent = std::function<void(TclCheckBox* box)>;

inline constexpr std::uint8_t kUnchecked = 0;
inline constexpr std::uint8_t kChecked = 1;
inline constexpr std::uint8_t kThirdState = 2;

class TclCheckBox : public TclResImage {
public:
  explicit TclCheckBox(ui::TForm* owner);

  void SetParent(ui::TForm* form) override;
  void SetEnabled(bool value) override;
  void Click() override;
  // s > 2 and the current state are ignored.
  virtual void SetState(std::uint8_t s);
  std::uint8_t State() const { return state; }
  void SetChecked(bool value) { SetState(value ? kChecked : kUnchecked); }
  bool Checked() const { return state == kChecked || state == kThirdState; }
  // The picture for the state and the enabled state.
  void ShowStateImage();

  std::uint8_t state = kUnchecked;
  std::int32_t checkedId = -1;
  std::int32_t checkedDisabledId = -1;
  std::int32_t uncheckedId = -1;
  std::int32_t uncheckedDisabledId = -1;
  std::int32_t thirdId = -1;
  std::int32_t thirdDisabledId = -1;
  TclCheckBoxEvent onAfterClick;
  TclCheckBoxEvent onChange;
};

class TclCaptionCheckBox : public TclCheckBox {
public:
  explicit TclCaptionCheckBox(ui::TForm* owner);

  int GetWidth() const override;
  int GetHeight() const override;
  void SetWidth(int width) override;
  void SetLeft(int left) override;
  void SetTop(int top) override;
  void SetParent(ui::TForm* form) override;
  void SetAnchors(ui::Anchors value) override;
  void SetVisible(bool value) override;
  void SetEnabled(bool value) override;

  virtual void Fit();
  virtual int GetWidthLimit() const { return widthLimit; }
  virtual void SetWidthLimit(int value);
  void SetCaption(std::u16string_view text);
  TclUniLabel* Caption() const { return caption; }

  TclUniLabel* caption;
  int widthLimit = 0;

private:
  void PlaceCaption();
};
