// The GUI harness's own test program: probe_window <Windows folder for its report files>.
#include <cstdio>

#include "os/win32/probe/probe_window.h"
#include "resources/pictures/picture_ids.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: probe_window FOLDER\n");
    return 1;
  }
  os::win32::ProbeWindowLayout layout;
  layout.title = u"Kestovar probe";
  layout.titleBitmap = pic::kProductTitle;
  layout.lines = {u"Drag the black strip to move this window.", u"Escape closes it.",
                u"Русский · Ελληνικά · 日本語 · 简体中文 · 한국어"};
  layout.clientWidth = 480;
  layout.clientHeight = 200;
  return os::win32::RunProbeWindow(layout, argv[1]);
}
