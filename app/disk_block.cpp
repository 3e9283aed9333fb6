#include "app/disk_block.h"

namespace {
const os::Color kWhite = os::Rgb(0xFF, 0xFF, 0xFF);
}

clDiskBlock::clDiskBlock(ui::TForm* owner, int top, int left, int width)
    : top(top),
      frame(new ui::TShape(owner)),
      header(new ui::TShape(owner)),
      icon(new ui::TImage(owner)),
      busLabel(new TclLabel(owner)),
      modelLabel(new TclLabel(owner)) {
  frame->SetPenColor(kBlockColor);
  frame->SetBrushSolid(false);
  frame->SetBounds(left, top + 15, width, 97);
  frame->SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
  header->SetPenColor(kBlockColor);
  header->SetBrushColor(kBlockColor);
  header->SetBounds(left, top + 15, width, 13);
  header->SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
  icon->SetBounds(left + 8, top, 32, 32);
  icon->SetAutoSize(true);
  icon->SetTransparent(true);
  ui::TFont big;
  big.face = u"Arial";
  big.height = ui::PointsToPixels(20);
  big.bold = true;
  big.charset = 0;
  big.color = kWhite;
  busLabel->SetFont(big);
  busLabel->SetTransparent(true);
  busLabel->SetAutoSize(true);
  busLabel->SetBounds(left + 68, top, 120, big.height);
  ui::TFont plain;
  plain.charset = 0;
  plain.color = kWhite;
  modelLabel->SetFont(plain);
  modelLabel->SetTransparent(true);
  modelLabel->SetAutoSize(false);
  modelLabel->SetBounds(left + 188, top + 15, width - 196, 13);
  modelLabel->SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
  for (ui::TControl* c : {static_cast<ui::TControl*>(frame), static_cast<ui::TControl*>(header),
                          static_cast<ui::TControl*>(icon), static_cast<ui::TControl*>(busLabel),
                          static_cast<ui::TControl*>(modelLabel)}) {
    c->SetParent(owner);
    c->SetVisible(false);
  }
}

void clDiskBlock::Show(const std::u16string& bus, const std::u16string& model, os::Handle iconHandle) {
  busLabel->SetCaption(bus);
  modelLabel->SetCaption(model);
  if (iconHandle)
    icon->SetIcon(iconHandle);
  else
    icon->ClearPicture();
  for (ui::TControl* c : {static_cast<ui::TControl*>(frame), static_cast<ui::TControl*>(header),
                          static_cast<ui::TControl*>(icon), static_cast<ui::TControl*>(busLabel),
                          static_cast<ui::TControl*>(modelLabel)})
    c->SetVisible(true);
}

void clDiskBlock::Hide() {
  busLabel->SetCaption(u"");
  modelLabel->SetCaption(u"");
  for (ui::TControl* c : {static_cast<ui::TControl*>(frame), static_cast<ui::TControl*>(header),
                          static_cast<ui::TControl*>(icon), static_cast<ui::TControl*>(busLabel),
                          static_cast<ui::TControl*>(modelLabel)})
    c->SetVisible(false);
}
