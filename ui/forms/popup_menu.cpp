/*
 * Holds menu items and shows the visible ones, then runs the chosen item's handler before Popup
 * returns.
 */
#include "ui/forms/popup_menu.h"

#include "ui/forms/application.h"
#include "ui/forms/form.h"

namespace ui {
TMenuItem* TPopupMenu::Add(std::u16string_view name, std::u16string_view caption) {
  auto item = std::make_unique<TMenuItem>();
  item->name = std::u16string(name);
  item->caption = std::u16string(caption);
  items.push_back(std::move(item));
  // The vector holds owning pointers, so this address stays valid when later items make it grow.
  return items.back().get();
}

TMenuItem* TPopupMenu::Find(std::u16string_view name) {
  for (auto& item : items)
    if (item->name == name) return item.get();
  return nullptr;
}

void TPopupMenu::Popup(int x, int y) {
  std::vector<os::MenuItem> shown;
  std::vector<TMenuItem*> behind;
  for (auto& item : items) {
    if (!item->visible) continue;
    os::MenuItem m;
    m.separator = item->caption == u"-";
    m.text = item->caption;
    m.enabled = item->enabled;
    shown.push_back(m);
    // Kept in step with shown, so that an answer leads back to its item: with A, a hidden B, and
    // C, answer 1 is C.
    behind.push_back(item.get());
  }
  const os::Handle window = owner && owner->HandleAllocated() ? owner->Handle() : Application().Handle();
  const int chosen = os::TrackPopupMenu(window, shown, {x, y}, font.OsFont());
  if (chosen < 0 || chosen >= static_cast<int>(behind.size())) return;
  if (behind[chosen]->onClick) behind[chosen]->onClick(behind[chosen]);
}
}  // namespace ui
