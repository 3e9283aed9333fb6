#pragma once
// The About window: the product's artwork with the version, the web address that opens
// in the browser, and two information lines; a click anywhere else closes it.
#include "ui/forms/form.h"
#include "ui/widgets/widget_base.h"

// The web address the About window shows; a build setting of ours.
inline constexpr char kProductUrl[] = "https://www.tavk.example/kestovar";

class TFormAbout : public ui::TForm {
public:
  TFormAbout();
  bool Build();
  // Modal over the main form; nothing when the window is open already.
  void ShowAbout(const ui::TForm& over);
  void UpdateTexts();
  // Opens the address with the shell's "open" verb; a failure shows nothing.
  void OpenUrl();

  TclResImage* artwork = nullptr;
  ui::TLabel* versionLabel = nullptr;
  TclUniLabel* visitLabel = nullptr;
  ui::TLabel* urlLabel = nullptr;
  TclUniLabel* infoLabel = nullptr;
  TclUniLabel* addressLabel = nullptr;
  TclResImage* logo = nullptr;
  ui::TLabel* vendorLabel = nullptr;
};
