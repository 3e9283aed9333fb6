/*
 * Shows the source and destination disks as blocks and rows of partition cells, with an arrow and
 * a two-icon menu button. The fill methods take a disk or null; LayoutRows then draws the source
 * and the visible lower row on one scale. Volume arrivals and removals change single cells, and
 * what they leave outdated, a stale row or a negative usedBytes, is caught up by RefreshRows. The
 * docks pointer may be null, in which case labels and icons stay empty and no row is reread.
 */
#include "app/work_area.h"

#include <string>

#include "app/row_layout.h"
#include "devices/model/drive.h"
#include "devices/model/drive_list.h"
#include "os/shell.h"
#include "os/volume.h"
#include "resources/pictures/picture_ids.h"
#include "ui/forms/form.h"

namespace {
std::u16string Wide(const char* text) {
  std::u16string out;
  for (const char* p = text; p && *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

constexpr int kSpecialFolderComputer = 17;

os::Handle ComputerIcon() {
  os::Handle list = 0;
  if (os::SHGetSpecialFolderLocation(0, kSpecialFolderComputer, list) != 0 || list == 0) return 0;
  // The icon is fetched while the item list still exists; the list is the caller's to free.
  const os::Handle icon = os::GetItemListIcon(list);
  os::FreeItemList(list);
  return icon;
}

TclListItemDisk* PlaceRow(TclListItemDisk* row, ui::TForm* owner, int left, int top) {
  row->SetParent(owner);
  row->SetBounds(left, top, 200, kRowHeight);
  row->SetVisible(false);
  return row;
}
}  // namespace

// The two pictures are controls of the form beside the button, not parts of it, so parent,
// visibility, enabled state and position each have to be passed on by the overrides below.
TclMenuButton::TclMenuButton(ui::TForm* owner) : TclHotImageButton(owner) {
  for (auto*& i : icons) {
    i = new ui::TImage(owner);
    i->SetAutoSize(true);
    i->SetTransparent(true);
  }
}

void TclMenuButton::SetParent(ui::TForm* form) {
  TclHotImageButton::SetParent(form);
  for (auto* i : icons) i->SetParent(form);
}
void TclMenuButton::SetVisible(bool value) {
  TclHotImageButton::SetVisible(value);
  for (auto* i : icons) i->SetVisible(value);
}
void TclMenuButton::SetEnabled(bool value) {
  TclHotImageButton::SetEnabled(value);
  for (auto* i : icons) i->SetEnabled(value);
}
void TclMenuButton::SetLeft(int left) {
  TclHotImageButton::SetLeft(left);
  icons[0]->SetLeft(left + 24);
  icons[1]->SetLeft(left + 104);
}
void TclMenuButton::SetTop(int top) {
  TclHotImageButton::SetTop(top);
  for (auto* i : icons) i->SetTop(top + 10);
}
void TclMenuButton::SetIcons(os::Handle source, os::Handle destination) {
  const os::Handle h[2] = {source, destination};
  for (int n = 0; n < 2; ++n) {
    if (h[n])
      icons[n]->SetIcon(h[n]);
    else
      icons[n]->ClearPicture();
  }
}

// The destination and planned rows lie at the same place, so only one of them should be visible at
// a time.
clWorkArea::clWorkArea(ui::TForm* owner, int separatorLeft, int separatorWidth)
    : owner(owner),
      left(separatorLeft),
      width(separatorWidth),
      sourceBlock(owner, kSourceBlockTop, separatorLeft, separatorWidth),
      destinationBlock(owner, kDestinationBlockTop, separatorLeft, separatorWidth),
      sourceRow(PlaceRow(new TclListItemDisk(owner), owner, separatorLeft + 8, kSourceBlockTop + 48)),
      destinationRow(PlaceRow(new TclListItemDisk(owner), owner, separatorLeft + 8, kDestinationBlockTop + 48)),
      plannedRow(static_cast<TclListItemDestDisk*>(
          PlaceRow(new TclListItemDestDisk(owner), owner, separatorLeft + 8, kDestinationBlockTop + 48))),
      arrow(new TclResImage(owner)),
      menuButton(new TclMenuButton(owner)) {
  arrow->SetParent(owner);
  arrow->SetImage(static_cast<std::int32_t>(pic::kTransferArrow1));
  arrow->SetAutoSize(true);
  arrow->SetTransparent(true);
  arrow->SetLeft(separatorLeft + (separatorWidth - arrow->Width()) / 2);
  arrow->SetTop(299);
  arrow->SetVisible(false);
  menuButton->normalId = static_cast<std::int32_t>(pic::kMenuButtonNormal);
  menuButton->disabledId = static_cast<std::int32_t>(pic::kMenuButtonDisabled);
  menuButton->hotId = static_cast<std::int32_t>(pic::kMenuButtonHot);
  menuButton->SetParent(owner);
  menuButton->Refresh();
  menuButton->SetLeft(0);
  menuButton->SetTop(kSourceBlockTop);
  menuButton->showHint = true;
  menuButton->SetVisible(false);
}

void clWorkArea::FillSource(clDisk* disk) {
  if (!disk) {
    sourceBlock.Hide();
    sourceRow->Fill(nullptr, true);
    return;
  }
  // The system disk gets the computer's icon, other disks the icon of their path.
  const bool system = docks && disk == docks->systemDisk;
  os::Handle icon = system ? ComputerIcon() : (docks ? os::GetFileIcon(docks->DiskIconPath(disk).c_str(), false) : 0);
  sourceBlock.Show(docks ? docks->BusLabel(disk) : u"", Wide(disk->GetFriendlyName()), icon);
  sourceRow->Fill(disk, disk->removed);
}

// The arrow is shown only while there is a destination to point to.
void clWorkArea::FillDestination(clDisk* disk) {
  if (!disk) {
    destinationBlock.Hide();
    destinationRow->Fill(nullptr, true);
    arrow->SetVisible(false);
    return;
  }
  os::Handle icon = docks ? os::GetFileIcon(docks->DiskIconPath(disk).c_str(), false) : 0;
  destinationBlock.Show(docks ? docks->BusLabel(disk) : u"", Wide(disk->GetFriendlyName()), icon);
  destinationRow->Fill(disk, disk->removed);
  arrow->SetVisible(true);
}

void clWorkArea::HidePlanned() { plannedRow->SetVisible(false); }

void clWorkArea::LayoutRows() {
  TclListItemDisk* second = destinationRow->Visible() ? destinationRow : plannedRow;
  // The rows start 8 pixels inside the separator's left end, and 8 more are kept free on the
  // right.
  const int available = width - 16;
  const float a = RowScale(sourceRow->TotalBytes(), sourceRow->CellBytes(), available);
  // A hidden planned row still holds the cells of the last plan: a scale taken from it
  // would draw the source at the size of a disk no longer shown.
  const float b = second->Visible() ? RowScale(second->TotalBytes(), second->CellBytes(), available) : 0.0f;
  const float scale = CommonScale(a, b);
  for (TclListItemDisk* row : {sourceRow, second}) row->Place(PlaceCells(row->CellBytes(), scale, available));
}

TclListItemDisk* clWorkArea::RowOf(std::int32_t diskNumber) {
  // Refused first, so that a negative number cannot match a row whose shownDisk is negative.
  if (diskNumber < 0) return nullptr;
  if (sourceRow->shownDisk == diskNumber) return sourceRow;
  if (destinationRow->shownDisk == diskNumber) return destinationRow;
  return nullptr;
}

void clWorkArea::AttachAll(clDriveList* drives) {
  if (!drives) return;
  for (clDevice* d = drives->FirstDevice(); d; d = drives->NextDevice(d))
    if (!d->removed) AttachVolume(d);
}

// Finds the cell of an arriving volume by disk number, start sector and sector count, then gives
// it the letter and label. Other device kinds and disks shown in neither row are ignored.
void clWorkArea::AttachVolume(clDevice* device) {
  if (!device || device->kind != DeviceKind::Drive) return;
  auto* drive = static_cast<clDrive*>(device);
  const std::int32_t number = drive->GetDiskNumber();
  const std::uint64_t start = drive->GetStartSector(), count = drive->GetSectorCount();
  // The position is read before this, and nothing below needs the device open.
  drive->CloseDevice();
  TclListItemDisk* row = RowOf(number);
  if (!row) return;
  // Start and length must both match exactly; unused space is skipped, as it holds no volume.
  auto find = [&]() -> TclCustomSubItemDrive* {
    for (TclCustomSubItemDrive* c : row->cells)
      if (!c->Unused() && c->entry->start == start && c->entry->length == count) return c;
    return nullptr;
  };
  TclCustomSubItemDrive* cell = find();
  // The row may predate the partition, so the disk is reread once and the search repeated. Without
  // a match after that, the volume is left out.
  if (!cell && docks) {
    if (clSectorDisk* disk = docks->FindDiskByNumber(number)) {
      row->Reread(*disk);
      row->UpdateTexts();
      LayoutRows();
      cell = find();
    }
  }
  if (!cell) return;
  cell->entry->driveLetter = static_cast<std::uint8_t>(drive->letter);
  // Below zero means the used space is not known. It is set before UpdateText, so the text is not
  // made from the former volume's figure. The cast relies on this row's cells being
  // TclSubItemDrive.
  static_cast<TclSubItemDrive*>(cell)->usedBytes = -1;
  const char root[4] = {drive->letter, ':', '\\', 0};
  char label[64] = {};
  cell->entry->label = os::GetVolumeInformationA(root, label, sizeof label, nullptr, 0) ? Wide(label) : u"";
  cell->UpdateText();
}

// Clears the letter at once but leaves the partition's cell in place; the stale mark makes the
// next RefreshRows reread the disk. The search ends at the first row that has the letter.
void clWorkArea::DetachLetter(char letter) {
  for (TclListItemDisk* row : {sourceRow, destinationRow}) {
    TclCustomSubItemDrive* cell = row->CellByLetter(letter);
    if (!cell) continue;
    cell->entry->driveLetter = 0;
    cell->UpdateText();
    row->MarkStale();
    return;
  }
}

// Only marks the cell; its text is renewed at the next RefreshRows.
void clWorkArea::InvalidateUsedSpace(char letter) {
  for (TclListItemDisk* row : {sourceRow, destinationRow})
    if (TclCustomSubItemDrive* cell = row->CellByLetter(letter)) {
      static_cast<TclSubItemDrive*>(cell)->usedBytes = -1;
      return;
    }
}

void clWorkArea::RefreshRows() {
  for (TclListItemDisk* row : {sourceRow, destinationRow}) {
    if (row->Stale() && row->shownDisk >= 0) {
      clSectorDisk* disk = docks ? docks->FindDiskByNumber(row->shownDisk) : nullptr;
      // A disk that is not found leaves the row as it is, still stale, and skips its used-space
      // texts as well.
      if (!disk) continue;
      if (row->Reread(*disk)) {
        row->UpdateTexts();
        // Both rows are placed again, since a change in one can alter the scale they share.
        LayoutRows();
      }
    }
    // Goes through the cells after the reread, so that it works on the row's current ones.
    for (TclCustomSubItemDrive* c : row->cells)
      if (static_cast<TclSubItemDrive*>(c)->usedBytes < 0) c->UpdateText();
  }
}
