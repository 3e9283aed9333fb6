#include "ui/dialogs/message_functions.h"

#include "common/texts/language_list.h"
#include "os/gui.h"
#include "ui/forms/application.h"
#include "ui/dialogs/msg_dialog.h"

namespace {
TFormMsgDialog* gDialog = nullptr;

void SystemBox(const char16_t* text, std::uint32_t icon) {
  os::ShowMessageBox(ui::Application().Handle(), text, nullptr, os::kMbOk | icon);
}

TFormMsgDialog* DialogInLanguage() {
  if (gDialog) gDialog->SetFontCharset(GetLanguageCharset());
  return gDialog;
}
}  // namespace

void SetMessageDialog(TFormMsgDialog* dialog) { gDialog = dialog; }
TFormMsgDialog* MessageDialog() { return gDialog; }

const char16_t* MsgText(std::int32_t number) { return GetMessageText(number); }
std::uint8_t MsgCharset() { return GetLanguageCharset(); }
const char* MsgLanguageCode() { return GetLanguageCode(); }

bool AskYesNo(const char16_t* text) {
  if (!text) return false;
  if (TFormMsgDialog* d = DialogInLanguage()) return d->Ask(text);
  return os::ShowMessageBox(ui::Application().Handle(), text, nullptr,
                            os::kMbYesNo | os::kMbIconQuestion | os::kMbDefButton2) == os::kIdYes;
}

void ShowErrorMessage(const char16_t* text) {
  if (!text) return;
  if (TFormMsgDialog* d = DialogInLanguage())
    d->ShowError(text);
  else
    SystemBox(text, os::kMbIconError);
}

void ShowInformationMessage(const char16_t* text) {
  if (!text) return;
  if (TFormMsgDialog* d = DialogInLanguage())
    d->ShowInformation(text);
  else
    SystemBox(text, os::kMbIconInformation);
}

void ShowWarningMessage(const char16_t* text) {
  if (!text) return;
  if (TFormMsgDialog* d = DialogInLanguage())
    d->ShowWarning(text);
  else
    SystemBox(text, os::kMbIconWarning);
}

void ShowErrorByNumber(std::int32_t number) { ShowErrorMessage(GetMessageText(number)); }
