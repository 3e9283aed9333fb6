#include "app/loading_form.h"

#include "resources/pictures/picture_ids.h"
#include "ui/forms/application.h"

namespace {
constexpr int kWidth = 361;
constexpr int kHeight = 105;
}  // namespace

TFormLoading::TFormLoading() : ui::TForm(ui::FormOptions{false, false, true, nullptr}) {}

bool TFormLoading::ShowLoading() {
  if (!HandleAllocated()) return false;
  SetClientSize(kWidth, kHeight);
  back = new ui::TShape(this);
  back->SetPenColor(os::Rgb(0x15, 0x53, 0x39));
  back->SetBrushColor(os::Rgb(0x15, 0x53, 0x39));
  back->SetBounds(0, 0, kWidth, kHeight);
  back->SetParent(this);
  loadingLabel = new ui::TLabel(this);
  loadingLabel->SetParent(this);
  loadingLabel->SetAutoSize(false);
  loadingLabel->SetTransparent(true);
  loadingLabel->SetAlignment(ui::Alignment::kCenter);
  ui::TFont font = loadingLabel->Font();
  font.bold = true;
  font.color = os::Rgb(0xFF, 0xFF, 0xFF);
  loadingLabel->SetFont(font);
  loadingLabel->SetBounds(8, 72, 345, 16);
  loadingLabel->SetCaption(u"Loading ...");
  bar = new ui::TGauge(this);
  bar->SetParent(this);
  bar->SetBounds(8, 48, 345, 16);
  bar->SetForeColor(os::Rgb(0, 0, 0));
  bar->SetBackColor(os::Rgb(0xFF, 0xFF, 0xFF));
  bar->SetShowText(false);
  bar->SetRange(0, 100);
  logo = new TclResImage(this);
  logo->SetParent(this);
  // A missing logo leaves its corner empty; the splash still shows the progress.
  logo->SetImage(static_cast<std::int32_t>(pic::kProductLogo));
  logo->SetLeft(kWidth - logo->Width() - 4);
  logo->SetTop(2);
  logo->SetAnchors(ui::akTop | ui::akRight);
  CentreOnScreen();
  Show();
  SetProgress(0);
  return true;
}

void TFormLoading::SetProgress(int value) {
  if (!bar) return;
  bar->SetProgress(value);
  ui::Application().ProcessMessages();
}
