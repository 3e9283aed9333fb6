#include "common/system/system_error_text.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "ui/dialogs/message_functions.h"
#include "uninstall/uninstall_page_list.h"
#include "uninstall/windows_restart.h"

namespace {
const char16_t* Text(std::int32_t number) {
  const char16_t* text = GetMessageText(number);
  return text ? text : u"";
}
}  // namespace

void clPageUninstallFinal::UpdateTexts() {
  list.SetTitle(Text(msg::uninstall::kCompleted));
  if (restartNeeded) {
    list.frame.right->SetCaption(Text(msg::uninstall::kRebootNow));
    list.frame.middle->SetCaption(Text(msg::uninstall::kRebootLater));
  } else {
    list.frame.right->SetCaption(Text(msg::uninstall::kDone));
  }
}

void clPageUninstallFinal::Enter() {
  list.frame.left->SetVisible(false);
  list.frame.middle->SetVisible(restartNeeded);
  list.frame.right->SetVisible(true);
  if (!restartNeeded) {
    list.frame.right->SetClickHandler([this](ui::TControl*) { list.window->Close(); });
    return;
  }
  list.frame.right->SetClickHandler([this](ui::TControl*) {
    if (const std::uint32_t error = RestartWindowsNow()) {
      BlockPtr<char16_t> text = GetSystemErrorText(error);
      if (text) ShowErrorMessage(text.get());
    }
    list.window->Close();
  });
  list.frame.middle->SetClickHandler([this](ui::TControl*) { list.window->Close(); });
}

void clPageUninstallFinal::Leave() {
  list.frame.middle->SetClickHandler({});
  list.frame.right->SetClickHandler({});
}
