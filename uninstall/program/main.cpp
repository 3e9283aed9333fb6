// Uninstall.exe: removes the product. Started as the registered uninstaller it only starts
// its verified copy; the copy shows the three pages and, at its end, has itself removed at
// the next restart.
#include <exception>
#include <string>

#include "common/texts/language_list.h"
#include "os/gui.h"
#include "ui/forms/application.h"
#include "uninstall/relaunch.h"
#include "uninstall/uninstall_form.h"

namespace {
int RunWizard() {
  TFormUninstall form;
  ui::Application().SetMainForm(&form);
  const int code = form.Start() ? ui::Application().Run() : 0;
  ui::Application().SetMainForm(nullptr);
  return code;
}

std::u16string Widened(const char* text) {
  std::u16string wide;
  for (const char* c = text; c && *c; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}
}  // namespace

int main() {
  ui::TApplication& app = ui::Application();
  if (!app.Initialize(kUninstallTitle)) return 1;
  int code = 0;
  try {
    code = RunWizard();
  } catch (const std::exception& e) {
    os::ShowMessageBox(app.Handle(), Widened(e.what()), kUninstallTitle, os::kMbOk | os::kMbIconError);
    code = 1;
  }
  RemoveRelaunchCopyLater();
  ReleaseLanguageTables();
  app.Finalize();
  return code;
}
