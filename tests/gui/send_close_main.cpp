// The GUI harness's stand-in for the uninstaller's stop request: WM_CLOSE posted to the
// running main program's application window. 0 when it was sent, 1 when none runs.
#include "os/gui.h"
#include "os/window.h"
#include "ui/forms/application.h"

int main() {
  const os::Handle window = os::FindTopLevelWindow(ui::kApplicationWindowClass, u"Kestovar");
  if (window == 0) return 1;
  return os::PostWindowMessage(window, os::kWmClose, 0, 0) ? 0 : 1;
}
