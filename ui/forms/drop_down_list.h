#pragma once
// A Unicode drop-down list: a windowed control (the system's own list box) on its form.
#include <functional>
#include <string>
#include <vector>

#include "ui/forms/control.h"

namespace ui {
class TUniDropDownList : public TControl {
public:
  explicit TUniDropDownList(TForm* owner);
  ~TUniDropDownList() override;

  // The list's window is made when it gets a parent; false when that failed.
  bool HandleAllocated() const { return list != 0; }
  os::Handle Handle() const { return list; }
  void SetParent(TForm* form) override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool value) override;
  bool IsWindowed() const override { return true; }

  void Clear();
  int Add(std::u16string_view text);
  const std::vector<std::u16string>& Items() const { return items; }
  int ItemIndex() const;
  void SetItemIndex(int index);
  std::function<void(TUniDropDownList*)> onChange;

  bool HandleCommand(os::Handle from, std::uint32_t code) override;

protected:
  void FontChanged() override;

private:
  void DestroyList();
  os::Handle list = 0;
  std::vector<std::u16string> items;
  int itemIndex = -1;
};
}  // namespace ui
