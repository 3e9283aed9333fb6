#include "app/error_view_form.h"

#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "resources/pictures/picture_ids.h"
#include "ui/widgets/control_factory.h"
#include "ui/widgets/form_move.h"

TFormErrorView::TFormErrorView() : ui::TForm(ui::FormOptions{true, false, true, nullptr}) {}

bool TFormErrorView::Build() {
  if (!HandleAllocated()) return false;
  SetCaption(u"Error View");
  RemoveCaption();
  SetClientSize(400, 400);
  SetColor(os::Rgb(0x01, 0x2C, 0x1A));
  if (!CreateMovableTitleStrip(this) || !AddResizeGrip(this, static_cast<std::int32_t>(pic::kResizeGrip)))
    return false;
  closeButton = CreatePageButton(this);
  if (!closeButton) return false;
  closeButton->SetLeft(ClientWidth() - closeButton->GetWidth() - 16);
  closeButton->SetTop(ClientHeight() - closeButton->GetHeight() - 8);
  closeButton->SetAnchors(ui::akRight | ui::akBottom);
  closeButton->SetClickHandler([this](ui::TControl*) { Close(); });
  memo = new ui::TUniMemo(this);
  memo->SetParent(this);
  if (!memo->HandleAllocated()) return false;
  memo->SetBounds(8, 36, ClientWidth() - 16, closeButton->GetTop() - 8 - 36);
  memo->SetAnchors(ui::akLeft | ui::akTop | ui::akRight | ui::akBottom);
  SetMinSize(closeButton->GetWidth() + 64, closeButton->GetHeight() + memo->Top() + 80);
  UpdateTexts();
  return true;
}

void TFormErrorView::UpdateTexts() {
  SetFontCharset(GetLanguageCharset());
  if (const char16_t* t = GetMessageText(msg::kClose)) closeButton->SetCaption(t);
}
