/*
 * Builds buttons on a caption label: the plain button is the label alone, the others lay it over a
 * frame or an image. That second control holds the button's position and size, so moves go to it
 * first and PlaceCaption then fits the caption inside; parent, anchors and visibility go to both.
 * Changes of enabled or hot state end in Repaint or Refresh, which choose the colours or the
 * picture. The caller's handler is also kept in storedClick, apart from the onClick that the label
 * fires.
 */
#include "ui/widgets/buttons.h"

TclButton::TclButton(ui::TForm* owner) : TclUniLabel(owner) {
  SetCursor(os::CursorShape::kHand);
  SetAutoSize(false);
  SetAlignment(ui::Alignment::kCenter);
  SetLayout(ui::TextLayout::kCenter);
  SetWordWrap(true);
}

void TclButton::SetParent(ui::TForm* form) {
  TclUniLabel::SetParent(form);
  SetFontColor(normalFont);
}

TclLabelButton::TclLabelButton(ui::TForm* owner) : TclButton(owner), frame(new TclCustomBox(owner)) {
  frame->SetBrushSolid(false);
  frame->SetPenWidth(1);
  SetTransparent(false);
  SetColor(os::Rgb(0xFF, 0xFF, 0xFF));
  // The frame takes the mouse as the caption does: a press on the border is a press on the button.
  frame->SetEnabled(false);
  Repaint();
}

// Insets the caption by the pen on each side: a 100 by 30 frame at (10, 10) with pen 1 gives a 98
// by 28 caption at (11, 11). The qualified call moves the label itself, past any override.
void TclLabelButton::PlaceCaption() {
  const int pen = frame->PenWidth();
  ui::TLabel::SetBounds(frame->Left() + pen, frame->Top() + pen, frame->Width() - 2 * pen,
                        frame->Height() - 2 * pen);
}

void TclLabelButton::SetButtonBounds(int left, int top, int width, int height) {
  frame->SetBounds(left, top, width, height);
  PlaceCaption();
}

// The getters read the frame, so each of these four setters changes one value and passes the
// frame's other three back unchanged.
void TclLabelButton::SetLeft(int left) { SetButtonBounds(left, GetTop(), GetWidth(), GetHeight()); }
void TclLabelButton::SetTop(int top) { SetButtonBounds(GetLeft(), top, GetWidth(), GetHeight()); }
void TclLabelButton::SetWidth(int width) { SetButtonBounds(GetLeft(), GetTop(), width, GetHeight()); }
void TclLabelButton::SetHeight(int height) { SetButtonBounds(GetLeft(), GetTop(), GetWidth(), height); }

void TclLabelButton::SetEnabled(bool value) {
  enabledFlag = value;
  SetCursor(value ? os::CursorShape::kHand : os::CursorShape::kArrow);
  // Disabling empties onClick but leaves storedClick, so enabling brings the same handler back.
  onClick = value ? storedClick : TclClickHandler{};
  Repaint();
}

void TclLabelButton::SetClickHandler(TclClickHandler handler) {
  storedClick = std::move(handler);
  // A handler set while disabled is just stored; SetEnabled(true) puts it to work.
  onClick = enabledFlag ? storedClick : TclClickHandler{};
}

void TclLabelButton::SetAutoSizeAll(bool value) {
  if (!value) {
    SetAutoSize(false);
    return;
  }
  // Wrapping is off while auto-size measures, so the caption takes its one-line width instead of
  // breaking at its present one.
  SetWordWrap(false);
  SetAutoSize(true);
  SetWordWrap(true);
  // Leaves room for the pen on both sides: a 60 wide caption with pen 1 gives a 62 wide frame.
  frame->SetWidth(Width() + 2 * frame->PenWidth());
}

void TclLabelButton::SetParent(ui::TForm* form) {
  frame->SetParent(form);
  TclButton::SetParent(form);
  if (form) BringToFront();
  Repaint();
}

void TclLabelButton::SetAnchors(ui::Anchors value) {
  TclButton::SetAnchors(value);
  frame->SetAnchors(value);
}

void TclLabelButton::SetVisible(bool value) {
  frame->SetVisible(value);
  TclButton::SetVisible(value);
}

void TclLabelButton::BringToFront() {
  // The frame is raised first so that the caption ends up above it; the other way round, the frame
  // would cover the caption.
  frame->BringToFront();
  ui::TControl::BringToFront();
}

void TclLabelButton::MouseEnter() {
  hot = true;
  Repaint();
  TclButton::MouseEnter();
}

void TclLabelButton::MouseLeave() {
  hot = false;
  Repaint();
  TclButton::MouseLeave();
}

// Disabled wins over hot, so a disabled button keeps its disabled colours under the pointer. With
// borderFollowsFont off, the border takes the background's colour and blends into it.
void TclLabelButton::Repaint() {
  os::Color fontColor = normalFontColor;
  os::Color back = normalBackColor;
  if (!enabledFlag) {
    fontColor = disabledFontColor;
    back = disabledBackColor;
  } else if (hot) {
    fontColor = hotFontColor;
    back = hotBackColor;
  }
  SetFontColor(fontColor);
  SetColor(back);
  frame->SetPenColor(borderFollowsFont ? fontColor : back);
}

TclImageButton::TclImageButton(ui::TForm* owner) : TclButton(owner), image(new TclResImage(owner)) {
  SetTransparent(true);
  showHint = true;
  normalFont = 0;
  disabledFont = os::Rgb(0xFF, 0xFF, 0xFF);
}

// The margin counts on each side: a 100 by 40 image at (0, 0) with margin 5 gives a 90 by 30
// caption at (5, 5).
void TclImageButton::PlaceCaption() {
  ui::TLabel::SetBounds(image->Left() + margin, image->Top() + margin, image->Width() - 2 * margin,
                        image->Height() - 2 * margin);
}

void TclImageButton::SetLeft(int left) {
  image->SetLeft(left);
  PlaceCaption();
}

void TclImageButton::SetTop(int top) {
  image->SetTop(top);
  PlaceCaption();
}

void TclImageButton::SetWidth(int width) {
  image->SetWidth(width);
  PlaceCaption();
}

void TclImageButton::SetHeight(int height) {
  image->SetHeight(height);
  PlaceCaption();
}

void TclImageButton::SetEnabled(bool value) {
  // The image holds the enabled state that GetEnabled reads, so it must change before Refresh.
  image->SetEnabled(value);
  Refresh();
}

void TclImageButton::SetClickHandler(TclClickHandler handler) {
  storedClick = handler;
  onClick = handler;
  // The image gets the handler too, as a margin leaves its rim uncovered by the caption. The move
  // comes last because it gives the parameter away.
  image->onClick = std::move(handler);
  UpdateCursor();
}

void TclImageButton::Click() {
  // The caption lies over the image and takes the clicks: a disabled button answers none.
  if (GetEnabled()) TclButton::Click();
}

void TclImageButton::SetTransparentAll(bool value) {
  SetTransparent(value);
  image->SetTransparent(value);
}

void TclImageButton::SetParent(ui::TForm* form) {
  image->SetParent(form);
  TclButton::SetParent(form);
  Refresh();
}

void TclImageButton::SetAnchors(ui::Anchors value) {
  TclButton::SetAnchors(value);
  image->SetAnchors(value);
}

void TclImageButton::SetVisible(bool value) {
  image->SetVisible(value);
  TclButton::SetVisible(value);
}

void TclImageButton::SetMargin(int value) {
  margin = value;
  PlaceCaption();
}

// The hand needs both an enabled button and a handler, and both controls get the same shape so
// that it doesn't change at the caption's edge.
void TclImageButton::UpdateCursor() {
  const os::CursorShape shape =
      GetEnabled() && storedClick ? os::CursorShape::kHand : os::CursorShape::kArrow;
  SetCursor(shape);
  image->SetCursor(shape);
}

void TclImageButton::BringToFront() {
  image->BringToFront();
  ui::TControl::BringToFront();
}

void TclImageButton::Refresh() {
  const bool on = GetEnabled();
  image->SetImage(on ? normalId : disabledId);
  SetFontColor(on ? normalFont : disabledFont);
  UpdateCursor();
  // Placed after SetImage, so the caption follows the bounds the image has by then.
  PlaceCaption();
}

void TclHotImageButton::MouseEnter() {
  // Set before Refresh, which picks the picture from it.
  hot = true;
  Refresh();
  TclImageButton::MouseEnter();
}

void TclHotImageButton::MouseLeave() {
  hot = false;
  Refresh();
  TclImageButton::MouseLeave();
}

// The base sets font colour, cursor and caption place; the picture is then chosen again. The hot
// one needs an enabled button, a handler and the pointer on it, so a button without a handler
// stays normal.
void TclHotImageButton::Refresh() {
  TclImageButton::Refresh();
  std::int32_t id = disabledId;
  if (GetEnabled()) id = (storedClick && hot) ? hotId : normalId;
  image->SetImage(id);
}
