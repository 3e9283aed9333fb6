#include "app/disk_cell.h"

#include <string>

#include "base/format.h"
#include "engine/volume/volume_kind.h"
#include "os/volume.h"
#include "ui/forms/form.h"

namespace {
std::u16string Wide(const char* text) {
  std::u16string out;
  for (const char* p = text; p && *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

ui::TFont CellFont() {
  ui::TFont f;
  f.face = u"Arial";
  f.charset = 0;
  f.color = os::Rgb(0xFF, 0xFF, 0xFF);
  return f;
}
}  // namespace

TclCustomSubItemDrive::TclCustomSubItemDrive(ui::TForm* owner, PartitionEntry* entry)
    : TclCustomControl(owner), entry(entry), box(new TclCustomBox(nullptr)), text(new TclLabel(nullptr)) {
  SetFont(CellFont());
  box->SetPenColor(os::Rgb(0xFF, 0xFF, 0xFF));
  text->SetFont(CellFont());
  text->SetAutoSize(false);
  text->SetTransparent(true);
  text->SetEndEllipsis(true);
  text->showHint = true;
  UpdateColors();
}

TclCustomSubItemDrive::~TclCustomSubItemDrive() {
  delete text;
  delete box;
}

void TclCustomSubItemDrive::SetParent(ui::TForm* form) {
  TclCustomControl::SetParent(form);
  box->SetParent(form);
  text->SetParent(form);
}

void TclCustomSubItemDrive::SetVisible(bool value) {
  TclCustomControl::SetVisible(value);
  box->SetVisible(value);
  text->SetVisible(value);
}

void TclCustomSubItemDrive::SetBounds(int left, int top, int width, int height) {
  TclCustomControl::SetBounds(left, top, width, height);
  box->SetBounds(left, top, width, height);
  text->SetBounds(left + 4, top + 2, width - 8, height - 4);
}

void TclCustomSubItemDrive::BringToFront() {
  box->BringToFront();
  text->BringToFront();
}

void TclCustomSubItemDrive::UpdateColors() {
  box->SetPenColor(os::Rgb(0xFF, 0xFF, 0xFF));
  box->SetBrushColor(Unused() ? kCellUnusedFill : entry->badSectors ? kCellBadFill : kCellFill);
}

std::uint64_t TclCustomSubItemDrive::PartitionBytes() const { return entry->length * entry->bytesPerSector; }

void TclCustomSubItemDrive::SetText(const std::u16string& value) {
  text->SetCaption(value);
  text->hint = value;
}

bool TclCustomSubItemDrive::SpecialText(const std::u16string& size) {
  if (Unused()) {
    SetText(u"Unused\r\n\r\n" + size);
    return true;
  }
  if (entry->fsKind == FS_DYNAMIC) {
    SetText(u"Dynamic\r\n\r\n" + size);
    return true;
  }
  return false;
}

void TclSubItemDrive::UpdateText() {
  if (entry->bytesPerSector == 0) return;
  const char letter = static_cast<char>(entry->driveLetter);
  if (usedBytes < 0 && letter != 0) {
    const char root[4] = {letter, ':', '\\', 0};
    std::uint64_t freeBytes = 0;
    if (os::GetDiskFreeSpaceExA(root, nullptr, nullptr, &freeBytes) && freeBytes <= PartitionBytes())
      usedBytes = static_cast<std::int64_t>(PartitionBytes() - freeBytes);
    else
      usedBytes = 0;
  }
  UpdateColors();
  const std::u16string size = Wide(FormatSize(PartitionBytes()));
  if (SpecialText(size)) return;
  const std::u16string name = KindName(entry->fsKind);
  if (letter == 0) {
    SetText(u"\r\n" + name + u"\r\n" + size);
    return;
  }
  std::u16string first = u"(";
  first.push_back(static_cast<char16_t>(letter));
  first += u":)";
  if (!entry->label.empty()) first = entry->label + u" " + first;
  const std::u16string used = usedBytes > 0 ? Wide(FormatSize(static_cast<std::uint64_t>(usedBytes))) + u" / " : u"";
  SetText(first + u"\r\n" + name + u"\r\n" + used + size);
}

TclSubItemDestDrive::TclSubItemDestDrive(ui::TForm* owner, PartitionEntry* entry)
    : TclCustomSubItemDrive(owner, entry), progress(new TclStdProgress(nullptr)) {
  progress->SetForeColor(kBarColor);
  progress->SetBackColor(kBarBackColor);
  progress->SetBorderStyle(ui::BorderStyle::kNone);
  ui::TFont f = CellFont();
  progress->SetFont(f);
  progress->SetVisible(false);
}

TclSubItemDestDrive::~TclSubItemDestDrive() {
  delete progress->gauge;
  delete progress;
}

void TclSubItemDestDrive::SetParent(ui::TForm* form) {
  TclCustomSubItemDrive::SetParent(form);
  progress->SetParent(form);
  progress->SetVisible(false);
}

void TclSubItemDestDrive::SetVisible(bool value) {
  TclCustomSubItemDrive::SetVisible(value);
  if (!value) progress->SetVisible(false);
}

void TclSubItemDestDrive::SetBounds(int left, int top, int width, int height) {
  TclCustomSubItemDrive::SetBounds(left, top, width, height);
  progress->SetLeft(left + 1);
  progress->SetTop(top + 1);
  progress->SetWidth(width - 2);
  progress->SetHeight(height - 2);
}

void TclSubItemDestDrive::ShowProgress(bool shown) {
  progress->SetPosition(0);
  progress->SetVisible(shown && Visible());
  if (shown) progress->BringToFront();
}

void TclSubItemDestDrive::UpdateText() {
  if (entry->bytesPerSector == 0) return;
  UpdateColors();
  const std::u16string size = Wide(FormatSize(PartitionBytes()));
  if (SpecialText(size)) return;
  const std::u16string name = KindName(entry->fsKind);
  SetText(entry->label.empty() ? u"\r\n" + name + u"\r\n" + size : entry->label + u"\r\n" + name + u"\r\n" + size);
}
