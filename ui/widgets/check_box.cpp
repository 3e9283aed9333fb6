/*
 * Shows a check box as an image picked from its state and enabled flag, and a variant with a
 * caption label at its right. Click and SetState change the state, report it through onChange and
 * then choose the image again. In the variant the inherited bounds are the box's alone: GetWidth
 * and GetHeight add the caption, and each move of the box runs PlaceCaption.
 */
#include "ui/widgets/check_box.h"

#include <algorithm>

namespace {
// The caption's distance from the image, and its drop below the box's top.
constexpr int kCaptionGap = 8;
constexpr int kCaptionDrop = 4;
}  // namespace

TclCheckBox::TclCheckBox(ui::TForm* owner) : TclResImage(owner) { SetCursor(os::CursorShape::kHand); }

void TclCheckBox::ShowStateImage() {
  const bool on = Enabled();
  std::int32_t id = on ? uncheckedId : uncheckedDisabledId;
  if (state == kChecked) id = on ? checkedId : checkedDisabledId;
  if (state == kThirdState) id = on ? thirdId : thirdDisabledId;
  SetImage(id);
}

void TclCheckBox::SetParent(ui::TForm* form) {
  TclResImage::SetParent(form);
  ShowStateImage();
}

void TclCheckBox::SetEnabled(bool value) {
  TclResImage::SetEnabled(value);
  ShowStateImage();
}

void TclCheckBox::Click() {
  // Both checked and the third state go to unchecked, so a click doesn't lead to the third state.
  state = state != kUnchecked ? kUnchecked : kChecked;
  if (onChange) onChange(this);
  if (onAfterClick) onAfterClick(this);
  // Chosen after the callbacks, so a state or picture id they change is already shown.
  ShowStateImage();
  TclResImage::Click();
}

void TclCheckBox::SetState(std::uint8_t s) {
  // A value out of range or equal to the present state is ignored, without onChange.
  if (s > kThirdState || s == state) return;
  state = s;
  if (onChange) onChange(this);
  ShowStateImage();
}

TclCaptionCheckBox::TclCaptionCheckBox(ui::TForm* owner) : TclCheckBox(owner), caption(new TclUniLabel(owner)) {
  caption->SetCaption(u" ");
  caption->showHint = true;
  caption->SetTransparent(true);
  caption->SetCursor(os::CursorShape::kHand);
  // A click on the caption is a click on the box, as with the system's check boxes.
  caption->onClick = [this](ui::TControl*) {
    // SetEnabled changes just the caption's cursor, so the label still gets clicks and the box's
    // state must be checked here.
    if (Enabled()) Click();
  };
  PlaceCaption();
}

void TclCaptionCheckBox::PlaceCaption() {
  // A 16 wide box at (10, 20) puts the caption at (34, 24).
  caption->SetBounds(Left() + Width() + kCaptionGap, Top() + kCaptionDrop, caption->Width(), caption->Height());
}

int TclCaptionCheckBox::GetWidth() const { return Width() + caption->Width() + kCaptionGap; }

// The caption can reach below the box: a 16 high box with a 13 high caption, dropped by 4, gives
// 17.
int TclCaptionCheckBox::GetHeight() const { return std::max(Height(), caption->BoundsRect().bottom - Top()); }

// The box keeps its size and the caption takes the rest: 124 with a 16 wide box leaves 100.
void TclCaptionCheckBox::SetWidth(int width) { caption->SetWidth(width - Width() - kCaptionGap); }

void TclCaptionCheckBox::SetLeft(int left) {
  TclCheckBox::SetLeft(left);
  PlaceCaption();
}

void TclCaptionCheckBox::SetTop(int top) {
  TclCheckBox::SetTop(top);
  PlaceCaption();
}

void TclCaptionCheckBox::SetParent(ui::TForm* form) {
  TclCheckBox::SetParent(form);
  caption->SetParent(form);
  PlaceCaption();
}

void TclCaptionCheckBox::SetAnchors(ui::Anchors value) {
  TclCheckBox::SetAnchors(value);
  caption->SetAnchors(value);
}

void TclCaptionCheckBox::SetVisible(bool value) {
  TclCheckBox::SetVisible(value);
  caption->SetVisible(value);
}

void TclCaptionCheckBox::SetEnabled(bool value) {
  TclCheckBox::SetEnabled(value);
  caption->SetCursor(value ? os::CursorShape::kHand : os::CursorShape::kArrow);
}

void TclCaptionCheckBox::Fit() {
  caption->SetWordWrap(false);
  caption->SetAutoSize(true);
  PlaceCaption();
  // Cleared first, so that a text which now fits doesn't keep the hint of an earlier, longer one.
  caption->hint.clear();
  if (widthLimit > 0 && GetWidth() > widthLimit) {
    caption->SetAutoSize(false);
    // A limit of 100 with a 16 wide box leaves the caption 76; the hint then carries the full
    // text. A limit of 0 or less means none.
    caption->SetWidth(widthLimit - Width() - kCaptionGap);
    caption->hint = caption->Caption();
  }
}

void TclCaptionCheckBox::SetWidthLimit(int value) {
  widthLimit = value;
  Fit();
}

void TclCaptionCheckBox::SetCaption(std::u16string_view text) {
  caption->SetCaption(text);
  Fit();
}
