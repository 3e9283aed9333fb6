/*
 * Wraps a system text box that is made when the memo gets a parent whose window exists. Text,
 * bounds and visibility are kept in the object as well, so setters work without a window and a new
 * one is filled from them.
 */
#include "ui/forms/memo.h"

#include "os/window.h"
#include "ui/forms/form.h"

namespace ui {
namespace {
constexpr std::uint16_t kMemoId = 101;
}

TUniMemo::TUniMemo(TForm* owner) : TControl(owner) { bounds = os::RectOf(0, 0, 185, 89); }

TUniMemo::~TUniMemo() { DestroyMemo(); }

void TUniMemo::DestroyMemo() {
  if (memo) os::DestroyWindow(memo);
  memo = 0;
}

void TUniMemo::SetParent(TForm* form) {
  if (form == parent) return;
  // The old window belongs to the former parent, so it goes before the parent changes.
  DestroyMemo();
  TControl::SetParent(form);
  if (!parent || !parent->HandleAllocated()) return;
  memo = os::CreateMemo(parent->Handle(), kMemoId, bounds, font.OsFont());
  if (!memo) return;
  os::SetMemoText(memo, text);
  os::ShowControl(memo, visible);
}

void TUniMemo::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  if (memo) os::SetControlBounds(memo, bounds);
}

void TUniMemo::SetVisible(bool value) {
  TControl::SetVisible(value);
  if (memo) os::ShowControl(memo, value);
}

void TUniMemo::FontChanged() {
  if (memo) os::SetControlFont(memo, font.OsFont());
}

void TUniMemo::SetText(std::u16string_view value) {
  text = std::u16string(value);
  if (memo) os::SetMemoText(memo, text);
}
}  // namespace ui
