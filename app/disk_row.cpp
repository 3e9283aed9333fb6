#include "app/disk_row.h"

#include <algorithm>
#include <string>

#include "base/format.h"
#include "engine/plan/disk_layout.h"
#include "ui/forms/form.h"

namespace {
const os::Color kWhite = os::Rgb(0xFF, 0xFF, 0xFF);

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TclLabel* RowLabel(ui::TForm* owner) {
  auto* l = new TclLabel(owner);
  ui::TFont f;
  f.face = u"Arial";
  f.charset = 0;
  f.color = kWhite;
  l->SetFont(f);
  l->SetTransparent(true);
  l->SetAutoSize(false);
  return l;
}
}  // namespace

TclListItemDisk::TclListItemDisk(ui::TForm* owner)
    : TclCustomControl(owner),
      diskLabel(RowLabel(owner)),
      sizeLabel(RowLabel(owner)),
      styleLabel(RowLabel(owner)),
      frame(new TclCustomBox(owner)) {
  ui::TFont f;
  f.face = u"Arial";
  f.charset = 0;
  f.color = kWhite;
  SetFont(f);
  frame->SetBrushSolid(false);
  frame->SetPenColor(kWhite);
  bounds = os::RectOf(0, 0, 400, kRowHeight);
}

TclListItemDisk::~TclListItemDisk() {
  for (TclCustomSubItemDrive* c : cells) delete c;
}

void TclListItemDisk::SetParent(ui::TForm* form) {
  TclCustomControl::SetParent(form);
  frame->SetParent(form);
  diskLabel->SetParent(form);
  sizeLabel->SetParent(form);
  styleLabel->SetParent(form);
  for (TclCustomSubItemDrive* c : cells) c->SetParent(form);
  if (form) {
    frame->SetBrushSolid(false);
    frame->SetPenColor(Font().color);
  }
}

void TclListItemDisk::SetVisible(bool value) {
  TclCustomControl::SetVisible(value);
  frame->SetVisible(value);
  diskLabel->SetVisible(value);
  sizeLabel->SetVisible(value);
  styleLabel->SetVisible(value);
  for (TclCustomSubItemDrive* c : cells) c->SetVisible(value);
}

void TclListItemDisk::BringToFront() {
  frame->BringToFront();
  diskLabel->BringToFront();
  sizeLabel->BringToFront();
  styleLabel->BringToFront();
  for (TclCustomSubItemDrive* c : cells) c->BringToFront();
}

void TclListItemDisk::SetBounds(int left, int top, int width, int height) {
  TclCustomControl::SetBounds(left, top, width, height);
  PlaceParts();
  LayoutCells();
}

void TclListItemDisk::PlaceParts() {
  const int left = Left(), top = Top(), height = Height();
  frame->SetBounds(left, top + 2, Width(), height - 4);
  SetLabelsLeft(left + 4);
  const int line = 14;
  diskLabel->SetBounds(diskLabel->Left(), top + 6, LabelColumnWidth() - 4, line);
  sizeLabel->SetBounds(sizeLabel->Left(), top + 6 + line, LabelColumnWidth() - 4, line);
  styleLabel->SetBounds(styleLabel->Left(), top + 6 + 2 * line, LabelColumnWidth() - 4, line);
}

void TclListItemDisk::SetLabelsLeft(int x) {
  diskLabel->SetLeft(x);
  sizeLabel->SetLeft(x);
  styleLabel->SetLeft(x);
}

void TclListItemDisk::LayoutCells() {
  if (cells.empty()) return;
  const CellPlacement p = SpreadCells(cells.size(), Width());
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i]->SetBounds(Left() + p.lefts[i], Top() + 4, p.widths[i], Height() - 8);
}

void TclListItemDisk::Place(const CellPlacement& placement) {
  TclCustomControl::SetBounds(Left(), Top(), placement.rowWidth, Height());
  PlaceParts();
  if (placement.spread) {
    LayoutCells();
    return;
  }
  for (std::size_t i = 0; i < cells.size() && i < placement.lefts.size(); ++i)
    cells[i]->SetBounds(Left() + placement.lefts[i], Top() + 4, placement.widths[i], Height() - 8);
}

TclCustomSubItemDrive* TclListItemDisk::NewCell(PartitionEntry* entry) { return new TclSubItemDrive(nullptr, entry); }
TclCustomSubItemDrive* TclListItemDestDisk::NewCell(PartitionEntry* entry) {
  return new TclSubItemDestDrive(nullptr, entry);
}

void TclListItemDisk::Clear() {
  SetVisible(false);
  diskLabel->SetCaption(u"");
  sizeLabel->SetCaption(u"");
  styleLabel->SetCaption(u"");
  list.entries.clear();
  list.layout = DiskLayout{};
  SyncCells();
  shownDisk = -1;
}

void TclListItemDisk::SyncCells() {
  std::vector<TclCustomSubItemDrive*> kept;
  for (const auto& e : list.entries) {
    auto it = std::find_if(cells.begin(), cells.end(), [&](TclCustomSubItemDrive* c) { return c && c->entry == e.get(); });
    if (it != cells.end()) {
      kept.push_back(*it);
      *it = nullptr;
      continue;
    }
    TclCustomSubItemDrive* cell = NewCell(e.get());
    cell->SetParent(Parent());
    cell->SetVisible(Visible());
    cell->BringToFront();
    cell->SetBounds(Left(), Top() + 4, 32, Height() - 8);
    cell->UpdateColors();
    kept.push_back(cell);
  }
  for (TclCustomSubItemDrive* c : cells) delete c;
  cells = std::move(kept);
  LayoutCells();
}

bool TclListItemDisk::Reread(clSectorDisk& disk) {
  if (!list.Refresh(disk)) return false;
  SyncCells();
  return true;
}

void TclListItemDisk::Fill(clSectorDisk* disk, bool removed) {
  if (!disk || removed) {
    Clear();
    return;
  }
  Reread(*disk);
  shownDisk = disk->DiskNumber();
  UpdateTexts();
  SetVisible(true);
}

void TclListItemDisk::UpdateTexts() {
  for (TclCustomSubItemDrive* c : cells) c->UpdateText();
  const DiskLayout& l = list.layout;
  diskLabel->SetCaption(u"Disk " + Wide(std::to_string(shownDisk)));
  sizeLabel->SetCaption(Wide(FormatSize(l.totalSectors * l.bytesPerSector)));
  styleLabel->SetCaption(l.partitionStyle == kStyleMbr ? u"MBR" : l.partitionStyle == kStyleGpt ? u"GPT" : u"");
}

std::vector<std::uint64_t> TclListItemDisk::CellBytes() const {
  std::vector<std::uint64_t> bytes;
  for (const TclCustomSubItemDrive* c : cells) bytes.push_back(c->PartitionBytes());
  return bytes;
}

std::uint64_t TclListItemDisk::TotalBytes() const {
  return list.layout.totalSectors * list.layout.bytesPerSector;
}

TclCustomSubItemDrive* TclListItemDisk::CellByLetter(char letter) const {
  for (TclCustomSubItemDrive* c : cells)
    if (letter != 0 && c->entry->driveLetter == static_cast<std::uint8_t>(letter)) return c;
  return nullptr;
}
