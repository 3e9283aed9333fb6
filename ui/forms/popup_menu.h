#pragma once
// A popup menu of Unicode items, shown at a screen point and answered before Popup returns.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/gui.h"
#include "ui/forms/font.h"

namespace ui {
class TForm;

struct TMenuItem {
  std::u16string name;  // how the program finds it (muSetup)
  std::u16string caption;
  std::u16string hint;
  bool enabled = true;
  bool visible = true;
  std::function<void(TMenuItem*)> onClick;
};

class TPopupMenu {
public:
  // The menu's owner window is the form's (none: the application's).
  explicit TPopupMenu(TForm* owner) : owner(owner) {}

  TMenuItem* Add(std::u16string_view name, std::u16string_view caption);
  TMenuItem* Find(std::u16string_view name);
  const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items; }
  // Caption "-" marks a separator.
  void Popup(int x, int y);
  TFont font;

private:
  TForm* owner;
  std::vector<std::unique_ptr<TMenuItem>> items;
};
}  // namespace ui
