// A stand-in for Kestovar.exe in the installer tests, while the main program is built
// elsewhere: a window titled "Kestovar", as the installer and the uninstaller find the
// running program, that ends on WM_CLOSE.
#include "ui/forms/application.h"
#include "ui/forms/form.h"

int main() {
  ui::TApplication& app = ui::Application();
  if (!app.Initialize(u"Kestovar stand-in")) return 1;
  int code = 1;
  {
    ui::TForm form;
    form.SetCaption(u"Kestovar");
    form.SetClientSize(240, 80);
    form.onHide = [](ui::TForm*) { ui::Application().Terminate(); };
    app.SetMainForm(&form);
    form.Show();
    code = app.Run();
    form.onHide = nullptr;
    app.SetMainForm(nullptr);
  }
  app.Finalize();
  return code;
}
