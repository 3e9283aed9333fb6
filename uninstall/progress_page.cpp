/*
 * Lays out the bar and the percentage text and, on entering the page, carries out the removal from
 * start to end within Enter. The removal list lives only for that call: its progress callback
 * draws the percentage, and the right button sets its cancel flag while messages are processed. A
 * failed or cancelled run leads back to the start page, a complete one to the final page with the
 * restart flag handed over. Create must have succeeded before ShowProgress, Enter or Leave, which
 * use bar and percentLabel unchecked.
 */
#include <new>

#include "common/system/system_error_text.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "common/texts/message_text.h"
#include "ui/dialogs/message_functions.h"
#include "ui/forms/application.h"
#include "uninstall/failure_message.h"
#include "uninstall/progress_percent.h"
#include "uninstall/uninstall_list.h"
#include "uninstall/uninstall_page_list.h"

namespace {
constexpr int kBarSide = 24;
constexpr int kBelowPicture = 32;
constexpr int kLabelGap = 8;
constexpr int kPercentLabelHeight = 16;
}  // namespace

bool clPageUninstallProgress::Create() {
  ui::TForm* window = list.window;
  bar = new (std::nothrow) TclStdProgress(window);
  percentLabel = new (std::nothrow) ui::TLabel(window);
  if (!bar || !percentLabel) return false;
  const TclResImage* picture = list.frame.picture;
  // Bar and label hang from this edge, 32 below the picture; without a picture the bar starts at
  // 0.
  const int top = picture ? picture->Top() + picture->Height() + kBelowPicture : 0;
  bar->SetParent(window);
  bar->SetLeft(kBarSide);
  bar->SetWidth(window->ClientWidth() - 2 * kBarSide);
  bar->SetTop(top);
  bar->SetHeight(kProgressHeight);
  bar->SetForeColor(0);
  bar->SetShowText(false);
  bar->SetVisible(false);
  percentLabel->SetAutoSize(false);
  percentLabel->SetTransparent(true);
  percentLabel->SetAlignment(ui::Alignment::kCenter);
  percentLabel->SetBounds(kBarSide, top + bar->GetHeight() + kLabelGap, window->ClientWidth() - 2 * kBarSide,
                          kPercentLabelHeight);
  percentLabel->SetVisible(false);
  percentLabel->SetParent(window);
  return true;
}

void clPageUninstallProgress::UpdateTexts() {
  const char16_t* title = GetMessageText(msg::uninstall::kUninstalling);
  const char16_t* cancel = GetMessageText(msg::uninstall::kCancel);
  list.SetTitle(title ? title : u"");
  list.frame.right->SetCaption(cancel ? cancel : u"");
}

void clPageUninstallProgress::ShowProgress(int percent) {
  bar->SetPosition(static_cast<float>(percent));
  const char16_t* text = FormatMessageText(u"%i %%", percent);
  percentLabel->SetCaption(text ? text : u"");
}

void clPageUninstallProgress::Cancel() {
  // run is null before the list is created and after it is deleted, and a click at such a time
  // does nothing.
  if (run) run->cancelRequested = true;
}

void clPageUninstallProgress::ShowFailure(std::uint32_t result) {
  // A number of 0 means the result has no message of its own, so the system's text for it is
  // tried.
  if (const std::int32_t number = FailureMessageNumber(result)) {
    ShowErrorByNumber(number);
    return;
  }
  BlockPtr<char16_t> text = GetSystemErrorText(result);
  if (text) ShowErrorMessage(text.get());
}

void clPageUninstallProgress::Enter() {
  list.frame.right->SetClickHandler([this](ui::TControl*) { Cancel(); });
  list.frame.left->SetVisible(false);
  list.frame.middle->SetVisible(false);
  list.frame.right->SetVisible(true);
  ShowProgress(0);
  bar->SetVisible(true);
  percentLabel->SetVisible(true);
  ui::Application().ProcessMessages();

  run = new (std::nothrow) clUninstallList;
  if (!run) {
    ShowErrorByNumber(msg::uninstall::kNoMemory);
    list.busy = false;
    list.SetActivePage(list.startPage);
    return;
  }
  run->clock = clock;
  run->onProgress = [this](const clUninstallList& l) { ShowProgress(ProgressPercent(l.DoneUnits(), l.TotalUnits())); };
  run->Clear();
  std::uint32_t result = BuildUninstallList(*run);
  if (result == 0) result = run->Run();
  // Both flags are read while the list still exists, as they are needed after the delete.
  const bool restart = run->restartNeeded;
  const bool cancelled = run->cancelRequested;
  if (result == 0) FinishUninstall(*run);
  delete run;
  run = nullptr;

  if (result != 0) {
    // A cancel is the user's own choice and gets no error message.
    if (!cancelled) ShowFailure(result);
    list.busy = false;
    list.SetActivePage(list.startPage);
    return;
  }
  // Sets the end value directly, because a list without units would still show 0.
  ShowProgress(100);
  list.finalPage->restartNeeded = restart;
  list.busy = false;
  list.SetActivePage(list.finalPage);
}

void clPageUninstallProgress::Leave() {
  bar->SetVisible(false);
  percentLabel->SetVisible(false);
  list.frame.right->SetClickHandler({});
}
