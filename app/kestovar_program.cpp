#include "app/kestovar_program.h"

#include "os/gui.h"
#include "os/window.h"
#include "ui/forms/application.h"

bool BringRunningInstanceForward() {
  const os::Handle other = os::FindTopLevelWindow(ui::kApplicationWindowClass, kProgramTitle);
  if (other == 0) return false;
  if (os::IsWindowMinimized(other)) os::ShowFormWindow(other, os::ShowMode::kRestore);
  os::SetForegroundWindow(other);
  // The main window hides into the tray without minimising the application window, so
  // restoring that window alone shows nothing: the running instance restores itself.
  os::PostWindowMessage(other, os::kWmSysCommand, os::kScRestore, 0);
  return true;
}

bool clKestovarProgram::Start() {
  ui::TApplication& app = ui::Application();
  if (!app.Initialize(kProgramTitle)) return false;
  mainForm = std::make_unique<ui::TForm>();
  app.SetMainForm(mainForm.get());
  controller = std::make_unique<clMainPageList>(mainForm.get());
  if (!controller->Initialize()) return false;
  mainForm->CentreOnScreen();
  mainForm->Show();
  // The framework activates a form it shows; where it did not, the first activation
  // runs here.
  if (!controller->initialised) controller->OnFirstActivate();
  return true;
}

void clKestovarProgram::Stop() {
  controller.reset();
  if (mainForm) {
    ui::Application().SetMainForm(nullptr);
    mainForm.reset();
  }
}

int KestovarMain() {
  if (BringRunningInstanceForward()) return 0;
  clKestovarProgram program;
  if (program.Start()) ui::Application().Run();
  program.Stop();
  ui::Application().Finalize();
  return 0;
}
