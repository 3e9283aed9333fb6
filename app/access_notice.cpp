#include "app/access_notice.h"

#include <algorithm>

#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "os/gui.h"

namespace {
// Room either side of the caption, as the page buttons leave it.
constexpr int kCaptionMargin = 24;
}  // namespace

clAccessNotice::clAccessNotice(ui::TForm* owner, int left, int top, int width, TclLabelButton* button)
    : text(new TclUniLabel(owner)), button(button), buttonRight(button->GetLeft() + button->GetWidth()) {
  text->SetParent(owner);
  text->SetAutoSize(false);
  text->SetWordWrap(true);
  text->SetTransparent(true);
  text->SetFontColor(os::Rgb(0xFF, 0xFF, 0xFF));
  text->SetBounds(left, top, width, 48);
  text->SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
  text->SetVisible(false);
  button->SetVisible(false);
}

void clAccessNotice::SetVisible(bool value) {
  text->SetVisible(value);
  button->SetVisible(value);
}

void clAccessNotice::UpdateTexts() {
  text->SetFontCharset(GetLanguageCharset());
  button->SetFontCharset(GetLanguageCharset());
  if (const char16_t* t = GetMessageText(msg::kNeedAdministrator)) text->SetCaption(t);
  if (const char16_t* t = GetMessageText(msg::kRestartAsAdministrator)) {
    button->SetCaption(t);
    const int width = std::max(button->GetWidth(), os::MeasureText(button->Font().OsFont(), t, os::kTextSingleLine, 0).width + kCaptionMargin);
    button->SetWidth(width);
    button->SetLeft(buttonRight - width);
  }
}
