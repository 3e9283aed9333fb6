#include "ui/widgets/control_factory.h"

#include <string>

#include "base/format.h"

namespace {
constexpr int kPageButtonWidth = 100;
constexpr int kPageButtonHeight = 24;

TclCustomBox* NewStrip(ui::TForm* owner, os::Color color, ui::Anchors anchors) {
  auto* strip = new TclCustomBox(owner);
  strip->SetBrushColor(color);
  strip->SetPenColor(color);
  strip->SetAnchors(anchors);
  strip->SetParent(owner);
  return strip;
}
}  // namespace

TclLabelButton* CreatePageButton(ui::TForm* owner) {
  if (!owner) return nullptr;
  auto* button = new TclLabelButton(owner);
  button->SetParent(owner);
  button->SetTransparent(false);
  button->SetWidth(kPageButtonWidth);
  button->SetHeight(kPageButtonHeight);
  button->BringToFront();
  return button;
}

TclHotImageButton* CreateImageButton(ui::TForm* owner, std::int32_t normalId, std::int32_t disabledId,
                                     std::int32_t hotId) {
  if (!owner) return nullptr;
  auto* button = new TclHotImageButton(owner);
  button->normalId = normalId;
  button->disabledId = disabledId;
  button->hotId = hotId;
  button->SetParent(owner);
  button->SetEnabled(true);
  button->Refresh();
  return button;
}

TclCaptionCheckBox* CreateCaptionCheckBox(ui::TForm* owner) {
  if (!owner) return nullptr;
  auto* box = new TclCaptionCheckBox(owner);
  box->checkedId = 21201;
  box->checkedDisabledId = 21202;
  box->uncheckedId = 21203;
  box->uncheckedDisabledId = 21204;
  box->thirdId = 21205;
  box->thirdDisabledId = 21206;
  box->SetParent(owner);
  return box;
}

TclCustomBox* CreateOutlineBox(ui::TForm* owner) {
  if (!owner) return nullptr;
  auto* box = new TclCustomBox(owner);
  box->SetBrushSolid(false);
  box->SetBounds(0, 0, owner->ClientWidth(), owner->ClientHeight());
  box->SetAnchors(ui::akAll);
  box->SetParent(owner);
  return box;
}

TclCustomBox* CreateFooterStrip(ui::TForm* owner, int height) {
  if (!owner) return nullptr;
  TclCustomBox* strip = NewStrip(owner, kStripColor, ui::akLeft | ui::akRight | ui::akBottom);
  strip->SetBounds(0, owner->ClientHeight() - height, owner->ClientWidth(), height);
  strip->SendToBack();
  return strip;
}

TclCustomBox* CreateBandStrip(ui::TForm* owner, int top, int height) {
  if (!owner) return nullptr;
  TclCustomBox* strip = NewStrip(owner, kStripColor, ui::akLeft | ui::akTop | ui::akRight);
  strip->SetBounds(0, top, owner->ClientWidth(), height);
  strip->SendToBack();
  return strip;
}

TclCustomBox* CreateTitleStrip(ui::TForm* owner, std::int32_t imageId, int x, int y) {
  if (!owner) return nullptr;
  auto* picture = new TclResImage(owner);
  if (!picture->SetImage(imageId)) return nullptr;
  TclCustomBox* strip = NewStrip(owner, 0, ui::akLeft | ui::akTop | ui::akRight);
  strip->SetBounds(0, 0, owner->ClientWidth(), y + picture->Height());
  picture->SetLeft(x);
  picture->SetTop(y);
  picture->SetParent(owner);
  return strip;
}

TclFormMove* CreateMovableTitleStrip(ui::TForm* owner) {
  if (!CreateTitleStrip(owner, kProductTitle, 0, 0)) return nullptr;
  return AddMoveZone(owner, owner->ClientWidth(), kTitleStripHeight);
}

ui::TLabel* CreateVersionLabel(ui::TForm* owner) {
  if (!owner) return nullptr;
  const char* version = FormatVersion(kProgramVersion);
  if (!version) return nullptr;
  std::u16string text = u"Ver ";
  for (const char* c = version; *c; ++c) text.push_back(static_cast<char16_t>(*c));
  auto* label = new ui::TLabel(owner);
  label->SetTransparent(true);
  label->SetAutoSize(true);
  label->SetCaption(text);
  label->SetParent(owner);
  return label;
}

ui::TLabel* CreateTitleVersionLabel(ui::TForm* owner) {
  constexpr int kLeft = 165, kTop = 8;
  ui::TLabel* label = CreateVersionLabel(owner);
  if (!label) return nullptr;
  label->SetFontColor(os::Rgb(0xFF, 0xFF, 0xFF));
  label->SetLeft(kLeft);
  label->SetTop(kTop);
  return label;
}
