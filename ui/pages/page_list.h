#pragma once
// Pages of a program's user interface, at most one active: a page builds its controls
// once and is then entered and left; its list creates the pages, switches between them,
// pushes the current language's texts, and (in the window variant) turns the system's
// power, activation and session messages into calls. Pages keep references to controls
// the program's form owns; they own none.
#include <cstdint>

#include "base/object_list.h"
#include "os/window.h"

class clCustomPage : public clTavkObject {
public:
  virtual bool Create() { return true; }
  virtual void UpdateTexts() {}
  virtual void Enter() {}
  virtual void Leave() {}
  virtual void OnActivateApp() {}

  std::int32_t stepNumber = 0;
};

class clCustomPageList : public clTavkObjectList {
public:
  virtual bool CreatePages() { return true; }
  virtual void UpdateTexts() {}
  virtual bool Initialize() { return CreatePages(); }
  // The list's texts, then the active page's.
  virtual void RefreshTexts();
  // Leaves the active page and enters the given one (or none). Refused (false) while a
  // switch is running; activating the active page again changes nothing.
  virtual bool SetActivePage(clCustomPage* page);

  clCustomPage* activePage = nullptr;
  bool busy = false;
};

// Appends a newly made page, creates it and leaves it, so that every page starts hidden.
// false for a page that could not be made or whose Create failed (it stays in the list).
bool AddPage(clCustomPageList* list, clCustomPage* page);

class clCustomWinPageList : public clCustomPageList {
public:
  // Decides which Windows this is, once, for every later query.
  clCustomWinPageList();

  virtual void OnActivateApp();
  virtual void OnSuspend() {}
  virtual void OnResume() {}
  virtual int OnQueryEndSession() { return 1; }
  // The owner passes each message of its window here; result is set only for
  // WM_QUERYENDSESSION.
  virtual void HandleMessage(std::uint32_t message, os::WParam wParam, os::LParam lParam, os::LResult* result);
};
