#pragma once
// The program as the entry point runs it: the single-instance test, the application with
// its title, the main form with its controller, and the shut-down in reverse order.
#include <memory>

#include "app/main_page_list.h"
#include "ui/forms/form.h"

inline constexpr char16_t kProgramTitle[] = u"Kestovar";

// The running instance's application window restored and brought to the front, and the
// instance asked to show its main window; false when no other instance runs.
bool BringRunningInstanceForward();

class clKestovarProgram {
public:
  // The application initialised, the main form and its controller built, the main form
  // shown (its first activation hides it into the tray); false when start-up failed.
  bool Start();
  // Controller first, then the main form.
  void Stop();
  ~clKestovarProgram() { Stop(); }

  std::unique_ptr<ui::TForm> mainForm;
  std::unique_ptr<clMainPageList> controller;
};

// The whole program: 0 whatever happened.
int KestovarMain();
