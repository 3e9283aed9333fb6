#include "uninstall/uninstall_form.h"

#include <new>

#include "ui/forms/application.h"
#include "uninstall/relaunch.h"

namespace {
constexpr int kFontHeight = 12;

ui::FormOptions Borderless() {
  ui::FormOptions options;
  options.border = false;
  return options;
}
}  // namespace

TFormUninstall::TFormUninstall() : ui::TForm(Borderless()) {
  // Not drawn on the borderless window, but it names the taskbar button.
  SetCaption(kUninstallTitle);
  SetColor(os::Rgb(0xFF, 0xFF, 0xFF));
  ui::TFont font;
  font.face = u"MS Sans Serif";
  font.height = kFontHeight;
  SetFont(font);
  // Closing mid-run would leave the list half done behind a closed window: it asks the
  // run to stop instead, and the page goes back to the start.
  onCloseQuery = [this](ui::TForm*) {
    if (!pages || !pages->progressPage || !pages->progressPage->Running()) return true;
    pages->progressPage->Cancel();
    return false;
  };
  onHide = [](ui::TForm*) { ui::Application().Terminate(); };
}

TFormUninstall::~TFormUninstall() {
  onHide = nullptr;
  if (ui::Application().onMessage) ui::Application().onMessage = nullptr;
  pages.reset();
}

bool TFormUninstall::Start() {
  if (RelaunchFromSettingsFolder()) return false;
  pages.reset(new (std::nothrow) clUninstallPageList);
  if (!pages) return false;
  pages->window = this;
  if (!pages->Initialize()) return false;
  ui::Application().onMessage = [this](os::WindowMessage& m) {
    if (pages) pages->HandleMessage(m.message, m.wParam, m.lParam, &m.result);
  };
  CentreOnScreen();
  Show();
  return true;
}
