/*
 * Lays the dialog out once in Build and runs it modally from ShowSetup. Build has to succeed
 * first, because the other methods use the controls without testing them. The drop-down's index is
 * looked up in a chooser list built anew, so FillLanguages and LanguageChanged depend on the same
 * item order. A choice takes effect at once but only sets a flag; the setting is written after the
 * modal loop ends.
 */
#include "app/setup_form.h"

#include "common/files/settings.h"
#include "common/texts/language_chooser.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "ui/widgets/control_factory.h"

namespace {
constexpr int kClientWidth = 356;
constexpr int kClientHeight = 141;
constexpr int kFooterHeight = 40;
}  // namespace

TclSetupForm::TclSetupForm() : ui::TForm(ui::FormOptions{false, true, true, nullptr}) {}

bool TclSetupForm::Build() {
  if (!HandleAllocated()) return false;
  SetClientSize(kClientWidth, kClientHeight);
  SetColor(os::Rgb(0xFF, 0xFF, 0xFF));
  if (!CreateOutlineBox(this) || !CreateMovableTitleStrip(this) || !CreateFooterStrip(this, kFooterHeight))
    return false;
  selectLabel = new TclUniLabel(this);
  selectLabel->SetParent(this);
  selectLabel->SetLeft(24);
  selectLabel->SetTop(42);
  languages = new ui::TUniDropDownList(this);
  languages->SetParent(this);
  if (!languages->HandleAllocated()) return false;
  languages->SetBounds(selectLabel->Left() + selectLabel->Width() + 8, 40, 169, 21);
  languages->SetCursor(os::CursorShape::kHand);
  languages->onChange = [this](ui::TUniDropDownList*) { LanguageChanged(); };
  FillLanguages();
  closeButton = CreatePageButton(this);
  if (!closeButton) return false;
  closeButton->SetClickHandler([this](ui::TControl*) { Close(); });
  autostart = CreateCaptionCheckBox(this);
  if (!autostart) return false;
  autostart->SetLeft(selectLabel->Left());
  autostart->SetTop(languages->Top() + languages->Height() + 8);
  // The final height follows from the controls above, and the close button is placed from it, so
  // this comes before the button's position and anchors.
  SetClientHeight(languages->Top() + languages->Height() + autostart->GetHeight() + 64);
  closeButton->SetLeft(ClientWidth() - closeButton->GetWidth() - 16);
  closeButton->SetTop(ClientHeight() - 30);
  closeButton->SetAnchors(ui::akRight | ui::akBottom);
  UpdateTexts();
  return true;
}

void TclSetupForm::FillLanguages() {
  const LanguageChooserContent content = BuildLanguageChooser(LanguageList());
  languages->Clear();
  for (const LanguageChoice& item : content.items) languages->Add(item.name);
  languages->SetFontCharset(content.charset);
  languages->SetItemIndex(content.selected);
}

void TclSetupForm::UpdateTexts() {
  const std::uint8_t charset = GetLanguageCharset();
  SetFontCharset(charset);
  selectLabel->SetFontCharset(charset);
  if (const char16_t* t = GetMessageText(msg::kSelectLanguage)) selectLabel->SetCaption(t);
  // The new caption may have another width, so the list is moved to stay 8 pixels to its right.
  languages->SetLeft(selectLabel->Left() + selectLabel->Width() + 8);
  languages->SetItemIndex(BuildLanguageChooser(LanguageList()).selected);
  // The button keeps a font of its own, which the form's charset does not reach.
  closeButton->SetFontCharset(charset);
  if (const char16_t* t = GetMessageText(msg::kClose)) closeButton->SetCaption(t);
  autostart->SetFontCharset(charset);
  if (const char16_t* t = GetMessageText(msg::kAutostart)) autostart->SetCaption(t);
}

// An index of -1, one past the list or an item without a table changes nothing. Otherwise the
// table is made current before the callback and UpdateTexts run, since both fetch their texts by
// the current language.
void TclSetupForm::LanguageChanged() {
  const LanguageChooserContent content = BuildLanguageChooser(LanguageList());
  const int index = languages->ItemIndex();
  if (index < 0 || index >= static_cast<int>(content.items.size()) || !content.items[index].table) return;
  SetCurrentLanguage(content.items[index].table);
  if (onLanguageChanged) onLanguageChanged();
  UpdateTexts();
  changed = true;
}

void TclSetupForm::AutostartClicked(TclCheckBox* box) {
  if (box->Checked())
    EnableAutostart();
  else
    DisableAutostart();
}

void TclSetupForm::ShowSetup(const ui::TForm& over) {
  if (Visible()) return;
  autostart->SetChecked(IsAutostartEnabled());
  // Bound only after the box has taken the stored state, so that setting it cannot run
  // AutostartClicked; unbound again once the dialog closes.
  autostart->onAfterClick = [this](TclCheckBox* box) { AutostartClicked(box); };
  changed = false;
  UpdateTexts();
  CentreOver(over);
  ShowModal();
  // Several choices in one session lead to a single write, of the last one.
  if (changed) WriteLanguageSetting();
  autostart->onAfterClick = nullptr;
}
