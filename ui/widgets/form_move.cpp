#include "ui/widgets/form_move.h"

#include <algorithm>

#include "common/files/shell_items.h"
#include "ui/forms/application.h"

TclFormMove::TclFormMove(ui::TForm* owner) : ui::TControl(owner) {
  SetCursor(os::CursorShape::kSizeAll);
  SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
}

void TclFormMove::MouseDown(ui::MouseButton button, ui::ShiftState shift, int x, int y) {
  if (!(shift & os::kMkLButton)) return;
  dragging = true;
  pressX = x;
  pressY = y;
}

void TclFormMove::MouseMove(ui::ShiftState shift, int x, int y) {
  if (dragging && (shift & os::kMkLButton)) Drag(x - pressX, y - pressY);
}

void TclFormMove::MouseUp(ui::MouseButton button, ui::ShiftState shift, int x, int y) {
  if (!dragging || (shift & os::kMkLButton)) return;
  dragging = false;
  Drag(x - pressX, y - pressY);
}

void TclFormMove::Drag(int dx, int dy) {
  ui::TForm* form = Parent();
  if (!form || (dx == 0 && dy == 0)) return;
  form->SetBounds(form->Left() + dx, form->Top() + dy, form->Width(), form->Height());
}

TclFormResize::TclFormResize(ui::TForm* owner, int mode) : TclFormMove(owner), mode(mode) {
  switch (mode) {
    case kResizeRight:
      SetAnchors(ui::akTop | ui::akRight | ui::akBottom);
      SetCursor(os::CursorShape::kSizeWE);
      break;
    case kResizeBottom:
      SetAnchors(ui::akLeft | ui::akRight | ui::akBottom);
      SetCursor(os::CursorShape::kSizeNS);
      break;
    default:
      SetAnchors(ui::akRight | ui::akBottom);
      SetCursor(os::CursorShape::kSizeNWSE);
      break;
  }
}

void TclFormResize::Drag(int dx, int dy) {
  ui::TForm* form = Parent();
  if (!form) return;
  // The zone moves with the edge it sits on, so the press point stays under the pointer.
  if ((mode == kResizeBottom || mode == kResizeCorner) && dy != 0) form->SetClientHeight(form->ClientHeight() + dy);
  if ((mode == kResizeRight || mode == kResizeCorner) && dx != 0) form->SetClientWidth(form->ClientWidth() + dx);
}

void RemoveCaption(ui::TForm* form) {
  if (form) form->RemoveCaption();
}

TclFormMove* AddMoveZone(ui::TForm* form, int width, int height) {
  if (!form) return nullptr;
  auto* zone = new TclFormMove(form);
  zone->SetBounds(0, 0, width, height);
  zone->SetParent(form);
  return zone;
}

bool AddResizeGrip(ui::TForm* form, std::int32_t gripBitmapId) {
  if (!form) return false;
  auto* grip = new TclResImage(form);
  grip->SetTransparent(true);
  if (!grip->SetImage(gripBitmapId)) return false;
  const int cw = form->ClientWidth();
  const int ch = form->ClientHeight();
  grip->SetBounds(cw - grip->Width(), ch - grip->Height(), grip->Width(), grip->Height());
  grip->SetAnchors(ui::akRight | ui::akBottom);
  grip->SetParent(form);
  grip->SetVisible(true);
  // The grip is a picture only: the corner zone over it takes the mouse.
  grip->SetEnabled(false);

  auto* right = new TclFormResize(form, kResizeRight);
  const int rightWidth = grip->Width() / 2;
  right->SetBounds(cw - rightWidth, 0, rightWidth, ch);
  right->SetParent(form);

  auto* bottom = new TclFormResize(form, kResizeBottom);
  const int bottomHeight = grip->Height() / 2;
  bottom->SetBounds(0, ch - bottomHeight, cw, bottomHeight);
  bottom->SetParent(form);

  auto* corner = new TclFormResize(form, kResizeCorner);
  corner->SetBounds(grip->Left(), grip->Top(), grip->Width(), grip->Height());
  corner->SetParent(form);
  return true;
}

void CentreOver(ui::TForm* form, const ui::TForm* over) {
  if (form && over) form->CentreOver(*over);
}

void CentreOverMainWindow(ui::TForm* form) { CentreOver(form, ui::Application().MainForm()); }

void SetMinimumWidth(ui::TForm* form, int value) {
  if (form) form->SetMinSize(std::max(form->MinWidth(), value), form->MinHeight());
}

void SetMinimumHeight(ui::TForm* form, int value) {
  if (form) form->SetMinSize(form->MinWidth(), std::max(form->MinHeight(), value));
}

bool SetShellIconOfPath(ui::TImage* image, const char* path) {
  if (!image || !path) return false;
  const os::Handle icon = GetShellIcon(path, false);
  if (!icon) return false;
  image->SetIcon(icon);
  return true;
}

bool SetShellIconOfSpecialFolder(ui::TImage* image, int csidl) {
  if (!image) return false;
  const os::Handle window = image->Owner() ? image->Owner()->Handle() : 0;
  const os::Handle items = GetSpecialFolderLocation(window, csidl);
  if (!items) return false;
  const os::Handle icon = GetItemIcon(items);
  FreeItemList(items);
  if (!icon) return false;
  image->SetIcon(icon);
  return true;
}
