#include "app/about_form.h"

#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "os/shell.h"
#include "resources/pictures/picture_ids.h"
#include "ui/forms/application.h"
#include "ui/widgets/control_factory.h"

namespace {
const os::Color kWhite = os::Rgb(0xFF, 0xFF, 0xFF);

template <class Label>
Label* PlacedLabel(ui::TForm* form, int left, int top) {
  auto* label = new Label(form);
  label->SetParent(form);
  label->SetTransparent(true);
  label->SetFontColor(kWhite);
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}
}  // namespace

TFormAbout::TFormAbout() : ui::TForm(ui::FormOptions{false, true, true, nullptr}) {}

bool TFormAbout::Build() {
  if (!HandleAllocated()) return false;
  SetClientSize(419, 263);
  if (!CreateOutlineBox(this)) return false;
  artwork = new TclResImage(this);
  artwork->SetParent(this);
  artwork->SetLeft(1);
  artwork->SetTop(1);
  if (!artwork->SetImage(static_cast<std::int32_t>(pic::kAboutArtwork))) return false;
  versionLabel = CreateVersionLabel(this);
  if (!versionLabel) return false;
  ui::TFont bold = versionLabel->Font();
  bold.bold = true;
  bold.color = kWhite;
  versionLabel->SetFont(bold);
  versionLabel->SetLeft(180);
  versionLabel->SetTop(45);
  visitLabel = PlacedLabel<TclUniLabel>(this, 8, 164);
  urlLabel = PlacedLabel<ui::TLabel>(this, 8, 164);
  ui::TFont underlined = urlLabel->Font();
  underlined.underline = true;
  underlined.color = kWhite;
  urlLabel->SetFont(underlined);
  urlLabel->SetCursor(os::CursorShape::kHand);
  const std::string url = kProductUrl;
  urlLabel->SetCaption(std::u16string(url.begin(), url.end()));
  urlLabel->onClick = [this](ui::TControl*) { OpenUrl(); };
  infoLabel = PlacedLabel<TclUniLabel>(this, 8, 180);
  addressLabel = PlacedLabel<TclUniLabel>(this, 8, 194);
  // The brand logo's slot stays empty; it only fixes the window's height.
  logo = new TclResImage(this);
  logo->SetParent(this);
  logo->SetBounds(16, 219, 0, 0);
  logo->SetVisible(false);
  vendorLabel = PlacedLabel<ui::TLabel>(this, 368, 240);
  vendorLabel->SetAlignment(ui::Alignment::kRight);
  vendorLabel->SetAnchors(ui::akRight | ui::akBottom);
  vendorLabel->SetCaption(u"");
  SetClientHeight(logo->Top() + logo->Height() + 8);
  const auto close = [this](ui::TControl*) { Close(); };
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{artwork, logo, versionLabel, addressLabel, infoLabel,
                                                              visitLabel, vendorLabel})
    c->onClick = close;
  onKeyDown = [this](ui::TForm*, os::WParam) {
    Close();
    return true;
  };
  return true;
}

void TFormAbout::UpdateTexts() {
  const std::uint8_t charset = GetLanguageCharset();
  for (TclUniLabel* l : {visitLabel, infoLabel, addressLabel}) l->SetFontCharset(charset);
  if (const char16_t* t = GetMessageText(msg::kVisitUs)) visitLabel->SetCaption(t);
  urlLabel->SetLeft(visitLabel->Left() + visitLabel->Width() + 8);
  if (const char16_t* t = GetMessageText(msg::kAboutLine1)) infoLabel->SetCaption(t);
  if (const char16_t* t = GetMessageText(msg::kAboutLine2)) addressLabel->SetCaption(t);
}

void TFormAbout::OpenUrl() {
  os::ShellExecuteA(ui::Application().Handle(), "open", kProductUrl, nullptr, nullptr, os::kSwShowNormal);
}

void TFormAbout::ShowAbout(const ui::TForm& over) {
  if (Visible()) return;
  CentreOver(over);
  UpdateTexts();
  ShowModal();
}
