#include "ui/dialogs/msg_dialog.h"

#include <algorithm>

#include "common/texts/language_list.h"
#include "ui/forms/application.h"
#include "ui/widgets/form_move.h"

namespace {
constexpr int kInitialClientWidth = 189;
constexpr int kInitialClientHeight = 76;
// The label is made this large before it is auto-sized: the text wraps at its width.
constexpr int kWrapWidth = 640;
constexpr int kWrapHeight = 480;
constexpr int kLabelLeft = 56;
constexpr int kLabelTop = 32;
constexpr int kIconLeft = 16;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 24;
constexpr int kFirstButtonLeft = 150;
constexpr int kSecondButtonLeft = 270;
constexpr int kButtonsAboveBottom = 40;
constexpr std::int32_t kConfirmQuestion = 20057;
constexpr std::int32_t kStartText = 20050;
constexpr std::int32_t kCancelText = 20005;

const char16_t* TextOf(std::int32_t number) {
  const char16_t* text = GetMessageText(number);
  return text ? text : u"";
}

ui::FormOptions DialogOptions() {
  ui::FormOptions o;
  o.border = false;
  o.stayOnTop = true;
  o.owner = ui::Application().MainForm();
  return o;
}
}  // namespace

TFormMsgDialog::TFormMsgDialog() : ui::TForm(DialogOptions()) {
  SetColor(os::Rgb(0xFF, 0xFF, 0xFF));
  SetClientSize(kInitialClientWidth, kInitialClientHeight);
}

void TFormMsgDialog::SetFirstButtonText(std::int32_t number) {
  if (!firstButton) return;
  firstButton->SetVisible(true);
  firstButton->SetFontCharset(Font().charset);
  firstButton->SetCaption(TextOf(number));
}

void TFormMsgDialog::SetSecondButtonText(std::int32_t number) {
  if (!secondButton) return;
  secondButton->SetVisible(true);
  secondButton->SetFontCharset(Font().charset);
  secondButton->SetCaption(TextOf(number));
}

int TFormMsgDialog::ContentWidth() {
  const bool two = secondButton && secondButton->Visible();
  const int text = messageLabel ? messageLabel->Left() + messageLabel->Width() + 30 : 0;
  return std::max({text, two ? 290 : 160, static_cast<int>(minimumWidth)});
}

void TFormMsgDialog::PlaceButtons() {
  if (secondButton && secondButton->Visible()) {
    secondButton->SetLeft(Width() - 130);
    if (firstButton) firstButton->SetLeft(secondButton->GetLeft() - 120);
  } else if (firstButton) {
    firstButton->SetLeft((Width() - firstButton->GetWidth()) / 2);
  }
}

void TFormMsgDialog::Layout() {
  if (messageLabel) messageLabel->SetAutoSize(true);
  SetClientWidth(ContentWidth());
  SetClientHeight(ContentHeight() + 16);
  PlaceButtons();
  CentreOverMainWindow(this);
}

int TFormMsgDialog::ContentHeight() {
  const int iconBottom = icon ? icon->BoundsRect().bottom : 0;
  const int labelBottom = messageLabel ? messageLabel->BoundsRect().bottom : 0;
  return std::max(iconBottom, labelBottom);
}

void TFormMsgDialog::CloseWith(bool value) {
  result = value;
  if (IsModal())
    modalResult = value ? ui::mrOk : ui::mrCancel;
  else
    Hide();
}

void TFormMsgDialog::OnFirstButton() { CloseWith(true); }
void TFormMsgDialog::OnSecondButton() { CloseWith(false); }

bool TFormMsgDialog::Build() {
  if (!HandleAllocated()) return false;
  SetCaption(ui::Application().Title());
  messageLabel = new TclUniLabel(this);
  messageLabel->SetWordWrap(true);
  messageLabel->SetParent(this);
  messageLabel->SetBounds(kLabelLeft, textTopOffset + kLabelTop, messageLabel->Width(), messageLabel->Height());
  icon = new TclResImage(this);
  icon->SetTransparent(true);
  icon->SetParent(this);
  icon->SetBounds(kIconLeft, messageLabel->Top() - 8, icon->Width(), icon->Height());
  return true;
}

TclLabelButton* TFormMsgDialog::AddButton(int left, bool transparent) {
  auto* button = new TclLabelButton(this);
  button->SetParent(this);
  button->SetButtonBounds(left, ClientHeight() - kButtonsAboveBottom, kButtonWidth, kButtonHeight);
  button->SetTransparent(transparent);
  button->SetAnchors(ui::akRight | ui::akBottom);
  button->SetEnabled(true);
  return button;
}

void TFormMsgDialog::Reset() {
  SetBounds(Left(), Top(), kWrapWidth, kWrapHeight);
  if (messageLabel) {
    messageLabel->SetFontCharset(Font().charset);
    messageLabel->SetAutoSize(false);
    messageLabel->SetWidth(kWrapWidth);
    messageLabel->SetHeight(kWrapHeight);
  }
  if (firstButton) firstButton->SetEnabled(true);
}

void TFormMsgDialog::PrepareQuestion(const char16_t* text) {
  result = false;
  Reset();
  if (icon) icon->SetImage(kIconQuestion);
  SetFirstButtonText(yesText);
  SetSecondButtonText(noText);
  if (messageLabel) messageLabel->SetCaption(text ? text : u"");
  Layout();
}

bool TFormMsgDialog::Ask(const char16_t* text) {
  PrepareQuestion(text);
  ShowModal();
  return result;
}

void TFormMsgDialog::ShowNotice(std::int32_t iconId, const char16_t* text) {
  result = false;
  Reset();
  if (icon) icon->SetImage(iconId);
  SetFirstButtonText(okText);
  if (secondButton) secondButton->SetVisible(false);
  if (messageLabel) messageLabel->SetCaption(text ? text : u"");
  Layout();
  ShowModal();
}

void TFormMsgDialog::ShowError(const char16_t* text) { ShowNotice(kIconError, text); }
void TFormMsgDialog::ShowInformation(const char16_t* text) { ShowNotice(kIconInformation, text); }
void TFormMsgDialog::ShowWarning(const char16_t* text) { ShowNotice(kIconWarning, text); }

void TFormMsgDialog::KeyDown(os::WParam key, bool& handled) {
  // Enter answers with the first button, Escape with the second (a notice just closes).
  if (key == os::kVkReturn && firstButton && firstButton->Visible() && firstButton->GetEnabled()) {
    OnFirstButton();
    handled = true;
  } else if (key == os::kVkEscape) {
    if (secondButton && secondButton->Visible())
      OnSecondButton();
    else
      CloseWith(false);
    handled = true;
  } else {
    ui::TForm::KeyDown(key, handled);
  }
}

bool TclMainMsgDialog::Build() {
  auto* outline = new TclCustomBox(this);
  outline->SetBrushSolid(false);
  outline->SetBounds(0, 0, ClientWidth(), ClientHeight());
  outline->SetAnchors(ui::akAll);
  outline->SetParent(this);
  if (!TFormMsgDialog::Build()) return false;
  header = new TclResImage(this);
  header->SetParent(this);
  header->SetImage(kProductLogo);
  header->SetBounds(4, 4, header->Width(), header->Height());
  if (!AddMoveZone(this, ClientWidth(), header->Top() + header->Height())) return false;
  icon->SetTop(header->BoundsRect().bottom + 8);
  messageLabel->SetTop(icon->Top() + 8);
  firstButton = AddButton(kFirstButtonLeft, true);
  secondButton = AddButton(kSecondButtonLeft, true);
  for (TclLabelButton* b : {firstButton, secondButton}) {
    b->normalFontColor = os::Rgb(0xE0, 0xE0, 0xE0);
    b->hotFontColor = os::Rgb(0xFF, 0xFF, 0xFF);
    b->borderFollowsFont = true;
    b->Repaint();
  }
  firstButton->SetClickHandler([this](ui::TControl*) { OnFirstButton(); });
  secondButton->SetClickHandler([this](ui::TControl*) { OnSecondButton(); });
  return true;
}

int TclMainMsgDialog::ContentHeight() { return TFormMsgDialog::ContentHeight() + 70; }

bool TclConfirmDialog::Build() {
  if (!TclMainMsgDialog::Build()) return false;
  yesText = kStartText;
  noText = kCancelText;
  return true;
}

void TclConfirmDialog::OnFirstButton() {
  TclMainMsgDialog::OnFirstButton();
  if (ui::TForm* main = ui::Application().MainForm()) main->SetEnabled(true);
  if (onConfirm) onConfirm();
}

void TclConfirmDialog::OnSecondButton() {
  TclMainMsgDialog::OnSecondButton();
  if (ui::TForm* main = ui::Application().MainForm()) main->SetEnabled(true);
  if (onCancel) onCancel();
}

void ShowConfirmation(TclConfirmDialog* dialog) {
  if (!dialog) return;
  ui::TForm* main = ui::Application().MainForm();
  if (main) {
    main->SetEnabled(false);
    dialog->SetFontCharset(main->Font().charset);
  }
  dialog->PrepareQuestion(GetMessageText(kConfirmQuestion));
  dialog->Show();
}

TclGeneralMsgDialog::TclGeneralMsgDialog() {
  SetColor(os::Rgb(0xFF, 0xFF, 0xFF));
  SetFontColor(0);
}

bool TclGeneralMsgDialog::Build() {
  if (!TFormMsgDialog::Build()) return false;
  firstButton = AddButton(kFirstButtonLeft, false);
  secondButton = AddButton(kSecondButtonLeft, false);
  firstButton->SetClickHandler([this](ui::TControl*) { OnFirstButton(); });
  secondButton->SetClickHandler([this](ui::TControl*) { OnSecondButton(); });
  return true;
}

int TclGeneralMsgDialog::ContentHeight() {
  return TFormMsgDialog::ContentHeight() + (firstButton ? firstButton->GetHeight() : 0) + 16;
}
