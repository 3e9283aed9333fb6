#pragma once
// The uninstaller's main window: borderless and white, centred, 500 x 400; it holds the
// page list, which goes with it.
#include <memory>

#include "ui/forms/form.h"
#include "uninstall/uninstall_page_list.h"

inline constexpr char16_t kUninstallTitle[] = u"Kestovar Uninstall";

class TFormUninstall : public ui::TForm {
public:
  TFormUninstall();
  ~TFormUninstall() override;

  // What the window does once made: false when the program must end without pages (a
  // copy was started in its place, or the pages could not be built).
  bool Start();
  clUninstallPageList* Pages() const { return pages.get(); }

private:
  std::unique_ptr<clUninstallPageList> pages;
};
