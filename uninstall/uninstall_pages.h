#pragma once
// The uninstaller's three pages: the question, the run of the uninstall list with its
// progress and cancel button, and the end with the offer to restart Windows. The pages
// label and show the frame's controls that their list built; they own only their own.
#include <cstdint>
#include <string>

#include "ui/forms/label.h"
#include "ui/pages/page_list.h"
#include "ui/widgets/progress.h"
#include "ui/widgets/widget_base.h"
#include "uninstall/setup_clock.h"

class clUninstallPageList;
class clUninstallList;

// The product's display name, which fills the "%s" of the page texts.
std::u16string DisplayNameText();

class clCustomPageUninstallStart : public clCustomPage {
public:
  explicit clCustomPageUninstallStart(clUninstallPageList& list) : list(list) {}
  TclUniLabel* label = nullptr;

protected:
  clUninstallPageList& list;
};

class clPageUninstallStart : public clCustomPageUninstallStart {
public:
  using clCustomPageUninstallStart::clCustomPageUninstallStart;
  bool Create() override;
  void UpdateTexts() override;
  void Enter() override;
  void Leave() override;
};

class clCustomPageUninstallProgress : public clCustomPage {
public:
  explicit clCustomPageUninstallProgress(clUninstallPageList& list) : list(list) {}
  TclStdProgress* bar = nullptr;
  ui::TLabel* percentLabel = nullptr;
  // The list being run, owned for the duration of the run; none otherwise.
  clUninstallList* run = nullptr;
  // The pauses and message processing of the run; none means the system's.
  clSetupClock* clock = nullptr;

protected:
  clUninstallPageList& list;
};

class clPageUninstallProgress : public clCustomPageUninstallProgress {
public:
  using clCustomPageUninstallProgress::clCustomPageUninstallProgress;
  bool Create() override;
  void UpdateTexts() override;
  // Runs the whole uninstall list, then switches to the final or the start page.
  void Enter() override;
  void Leave() override;
  // The bar and the "%i %" label at that percentage.
  void ShowProgress(int percent);
  bool Running() const { return run != nullptr; }
  // Asks the running list to stop after its current step; nothing without a run.
  void Cancel();

private:
  void ShowFailure(std::uint32_t result);
};

class clCustomPageUninstallFinal : public clCustomPage {
public:
  explicit clCustomPageUninstallFinal(clUninstallPageList& list) : list(list) {}
  // Set by the progress page before it switches here.
  bool restartNeeded = false;

protected:
  clUninstallPageList& list;
};

class clPageUninstallFinal : public clCustomPageUninstallFinal {
public:
  using clCustomPageUninstallFinal::clCustomPageUninstallFinal;
  void UpdateTexts() override;
  void Enter() override;
  void Leave() override;
};
