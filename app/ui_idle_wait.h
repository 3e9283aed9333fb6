#pragma once
// How a clone waits on the user-interface thread: the window's pending messages, then the
// system's sleep.
#include "engine/copy/idle_wait.h"
#include "ui/forms/application.h"

class clUiIdleWait : public clIdleWait {
public:
  void ProcessPendingMessages() override { ui::Application().ProcessMessages(); }
  void Sleep(std::uint32_t milliseconds) override { os::Sleep(milliseconds); }
};
