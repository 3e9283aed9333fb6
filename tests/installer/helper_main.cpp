// The uninstaller tests' helper, one Windows program with three parts to play:
//   (no arguments)      a file planted where the uninstaller must never start one: it only
//                       leaves C:\kv-planted-ran.txt behind as evidence that it ran;
//   stubborn READY      an application window titled "Kestovar" that ignores WM_CLOSE, so
//                       that the uninstaller's close action keeps retrying;
//   hold PATH READY     keeps PATH open (without delete sharing) until it is killed;
//   close               sends WM_CLOSE to the running program's application window, as
//                       the uninstaller does (exit code 3 when there is none);
//   find                exit code 0 when that window is there, 3 when not.
// READY is a file written once the part is being played.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "os/gui.h"
#include "os/window.h"
#include "ui/forms/application.h"

namespace {
bool Touch(const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return false;
  std::fputs("ready\n", f);
  return std::fclose(f) == 0;
}

int Stubborn(const char* ready) {
  ui::TApplication& app = ui::Application();
  if (!app.Initialize(u"Kestovar")) return 1;
  app.onMessage = [](os::WindowMessage& m) {
    if (m.message == os::kWmClose) m.handled = true;
  };
  if (!Touch(ready)) return 1;
  const int code = app.Run();
  app.Finalize();
  return code;
}

int Hold(const char* path, const char* ready) {
  std::FILE* held = std::fopen(path, "rb");
  if (!held || !Touch(ready)) return 1;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
int Close(bool send) {
  const os::Handle window = os::FindTopLevelWindow(ui::kApplicationWindowClass, u"Kestovar");
  if (!window) return 3;
  if (send) os::SendWindowMessage(window, os::kWmClose, 0, 0);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "stubborn") == 0) return Stubborn(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "close") == 0) return Close(true);
  if (argc == 2 && std::strcmp(argv[1], "find") == 0) return Close(false);
  if (argc == 1) return Touch("C:\\kv-planted-ran.txt") ? 0 : 1;
  std::fputs("usage: helper [stubborn READY | hold PATH READY | close | find]\n", stderr);
  return 2;
}
