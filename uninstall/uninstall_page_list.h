#pragma once
// The uninstaller's page list: the frame of its borderless window (title strip with the
// version, band and footer strips, the title, the picture and three page buttons), its
// white message dialog, the row of three step markers, and the three pages.
#include <memory>

#include "ui/dialogs/msg_dialog.h"
#include "ui/forms/form.h"
#include "ui/pages/page_list.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/step_indicators.h"
#include "uninstall/uninstall_pages.h"

// The window's client size and the bands' heights.
inline constexpr int kUninstallClientWidth = 500;
inline constexpr int kUninstallClientHeight = 400;
inline constexpr int kUninstallBandHeight = 55;
inline constexpr int kUninstallFooterHeight = 45;

struct clUninstallFrame {
  ui::TLabel* title = nullptr;
  int titleMaxWidth = 0;
  TclResImage* picture = nullptr;
  TclLabelButton* left = nullptr;
  TclLabelButton* middle = nullptr;
  TclLabelButton* right = nullptr;
  int bandTop = 0;
  int bandHeight = 0;
  int footerHeight = 0;
};

class clCustomUninstallPageList : public clCustomWinPageList {
public:
  // No critical-error boxes of Windows for the rest of the run.
  clCustomUninstallPageList();
  ~clCustomUninstallPageList() override;

  // The language list, the dialog, the frame and the pages, then the first page; false
  // (after saying why) when a part could not be had, at once without a window.
  bool Initialize() override;
  virtual bool CreateFrame();
  virtual bool CreateMessageDialog();
  // The current language's character set on the window, the title and the buttons.
  void UpdateTexts() override;
  virtual clCustomPage* FirstPage() { return nullptr; }
  // The title on one line, wrapped when wider than its room.
  void SetTitle(std::u16string_view text);

  ui::TForm* window = nullptr;
  clUninstallFrame frame;
  std::unique_ptr<TclGeneralMsgDialog> dialog;
};

class clUninstallPageList : public clCustomUninstallPageList {
public:
  bool CreatePages() override;
  clCustomPage* FirstPage() override { return startPage; }
  // The step markers move to the new page's step first.
  bool SetActivePage(clCustomPage* page) override;

  std::unique_ptr<clStepIndicators> steps;
  clPageUninstallStart* startPage = nullptr;
  clPageUninstallProgress* progressPage = nullptr;
  clPageUninstallFinal* finalPage = nullptr;
};
