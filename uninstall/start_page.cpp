/*
 * Asks the user to confirm the removal. Both buttons belong to the frame that the pages share, so
 * Enter installs this page's handlers and Leave takes them away again: the middle one goes on to
 * the progress page, the right one closes the window. UpdateTexts fills in the title, question and
 * captions, and needs the label made by Create.
 */
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "common/texts/message_text.h"
#include "uninstall/uninstall_list.h"
#include "uninstall/uninstall_page_list.h"

namespace {
constexpr int kLabelLeft = 64;
constexpr int kBelowPicture = 8;

std::u16string ProductText(std::int32_t number) {
  const char16_t* format = GetMessageText(number);
  // A missing text gives an empty string instead of passing on a null format.
  if (!format) return {};
  const char16_t* text = FormatMessageText(format, DisplayNameText().c_str());
  return text ? text : u"";
}
}  // namespace

std::u16string DisplayNameText() {
  std::u16string name;
  for (const char* c = kDisplayName; *c; ++c) name.push_back(static_cast<char16_t>(*c));
  return name;
}

bool clPageUninstallStart::Create() {
  ui::TForm* window = list.window;
  label = new (std::nothrow) TclUniLabel(window);
  if (!label) return false;
  label->SetTransparent(true);
  label->SetAutoSize(true);
  label->SetLeft(kLabelLeft);
  const TclResImage* picture = list.frame.picture;
  // The label starts 8 below the picture, or at the top without one.
  label->SetTop(picture ? picture->Top() + picture->Height() + kBelowPicture : 0);
  // Hidden until Enter, so the question does not show on another page.
  label->SetVisible(false);
  label->SetParent(window);
  return true;
}

void clPageUninstallStart::UpdateTexts() {
  list.SetTitle(ProductText(msg::uninstall::kTitle));
  label->SetFontCharset(GetLanguageCharset());
  label->SetCaption(ProductText(msg::uninstall::kConfirm));
  const char16_t* yes = GetMessageText(msg::uninstall::kYes);
  const char16_t* no = GetMessageText(msg::uninstall::kNo);
  list.frame.middle->SetCaption(yes ? yes : u"");
  list.frame.right->SetCaption(no ? no : u"");
}

void clPageUninstallStart::Enter() {
  label->SetVisible(true);
  list.frame.left->SetVisible(false);
  list.frame.middle->SetVisible(true);
  list.frame.right->SetVisible(true);
  list.frame.middle->SetClickHandler([this](ui::TControl*) { list.SetActivePage(list.progressPage); });
  list.frame.right->SetClickHandler([this](ui::TControl*) { list.window->Close(); });
}

void clPageUninstallStart::Leave() {
  label->SetVisible(false);
  list.frame.middle->SetClickHandler({});
  list.frame.right->SetClickHandler({});
}
