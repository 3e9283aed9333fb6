#pragma once
// A read-only Unicode memo: a windowed text box with both scroll bars on its form.
#include <string>

#include "ui/forms/control.h"

namespace ui {
class TUniMemo : public TControl {
public:
  explicit TUniMemo(TForm* owner);
  ~TUniMemo() override;

  // The memo's window is made when it gets a parent; false when that failed.
  bool HandleAllocated() const { return memo != 0; }
  os::Handle Handle() const { return memo; }
  void SetParent(TForm* form) override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool value) override;
  bool IsWindowed() const override { return true; }

  // Lines break at "\r\n".
  const std::u16string& Text() const { return text; }
  void SetText(std::u16string_view value);

protected:
  void FontChanged() override;

private:
  void DestroyMemo();
  os::Handle memo = 0;
  std::u16string text;
};
}  // namespace ui
