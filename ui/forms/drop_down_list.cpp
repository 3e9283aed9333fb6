#include "ui/forms/drop_down_list.h"

#include "os/window.h"
#include "ui/forms/form.h"

namespace ui {
namespace {
constexpr std::uint16_t kListId = 100;
}

TUniDropDownList::TUniDropDownList(TForm* owner) : TControl(owner) { bounds = os::RectOf(0, 0, 145, 21); }

TUniDropDownList::~TUniDropDownList() { DestroyList(); }

void TUniDropDownList::DestroyList() {
  if (list) os::DestroyWindow(list);
  list = 0;
}

void TUniDropDownList::SetParent(TForm* form) {
  if (form == parent) return;
  DestroyList();
  TControl::SetParent(form);
  if (!parent || !parent->HandleAllocated()) return;
  list = os::CreateDropDownList(parent->Handle(), kListId, bounds, font.OsFont());
  if (!list) return;
  for (const std::u16string& item : items) os::DropDownAdd(list, item);
  os::DropDownSelect(list, itemIndex);
  os::ShowControl(list, visible);
}

void TUniDropDownList::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  if (list) os::SetControlBounds(list, bounds);
}

void TUniDropDownList::SetVisible(bool value) {
  TControl::SetVisible(value);
  if (list) os::ShowControl(list, value);
}

void TUniDropDownList::FontChanged() {
  if (list) os::SetControlFont(list, font.OsFont());
}

void TUniDropDownList::Clear() {
  items.clear();
  itemIndex = -1;
  if (list) os::DropDownClear(list);
}

int TUniDropDownList::Add(std::u16string_view text) {
  items.emplace_back(text);
  if (list) os::DropDownAdd(list, text);
  return static_cast<int>(items.size()) - 1;
}

int TUniDropDownList::ItemIndex() const { return list ? os::DropDownSelection(list) : itemIndex; }

void TUniDropDownList::SetItemIndex(int index) {
  if (index < -1 || index >= static_cast<int>(items.size())) return;
  itemIndex = index;
  if (list) os::DropDownSelect(list, index);
}

bool TUniDropDownList::HandleCommand(os::Handle from, std::uint32_t code) {
  if (!list || from != list) return false;
  if (code == os::kCbnSelChange) {
    itemIndex = os::DropDownSelection(list);
    if (onChange) onChange(this);
  }
  return true;
}
}  // namespace ui
