// The clone pages of the main controller: which page fits the dock, the Start button's
// plan and confirmation, the run with its progress and the Cancel button, and how it ends.
#include <string>

#include "app/main_page_list.h"
#include "app/ui_idle_wait.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "common/texts/message_text.h"
#include "devices/model/drive.h"
#include "devices/nt/proxy_driver.h"
#include "engine/disk_clone_run.h"
#include "engine/plan/clone_plan.h"
#include "os/shell.h"
#include "os/ticks.h"
#include "resources/pictures/picture_ids.h"
#include "ui/forms/application.h"
#include "ui/dialogs/message_functions.h"

namespace {
constexpr std::uint32_t kBusyInterval = 200;
constexpr std::uint32_t kProgressInterval = 1001;

void SetButtonText(TclLabelButton* b, std::int32_t number) {
  if (!b) return;
  // A button keeps a font of its own, which the main form's charset does not reach.
  b->SetFontCharset(GetLanguageCharset());
  if (const char16_t* t = GetMessageText(number)) b->SetCaption(t);
}

os::Handle DiskIcon(clKestovarDeviceList* docks, clDisk* disk) {
  return docks && disk ? os::GetFileIcon(docks->DiskIconPath(disk).c_str(), false) : 0;
}
}  // namespace

void clPageDiskToDisk::Enter() {
  startButton->SetVisible(true);
  changeButton->SetVisible(changeButton->GetEnabled());
}

void clPageDiskToDisk::Leave() {
  startButton->SetVisible(false);
  changeButton->SetVisible(false);
}

void clPageDiskToDisk::UpdateTexts() {
  SetButtonText(startButton, msg::kStart);
  SetButtonText(changeButton, msg::kChange);
}

void clPageDriveCopyProcess::Enter() {
  phase = 0;
  clMainProcessPanel& panel = *controller->processPanel;
  panel.cancelButton->SetClickHandler([c = controller](ui::TControl*) { c->CancelCommand(); });
  panel.SetVisible(true);
  panel.Reset();
  panel.statusLine->SetTop(panel.overallBar->Top() - panel.statusLine->Height() - 8);
}

void clPageDriveCopyProcess::Leave() {
  controller->processPanel->SetVisible(false);
  controller->processPanel->cancelButton->SetClickHandler({});
  controller->portIndicator->SetVisible(false);
}

void clPageDriveCopyProcess::UpdateTexts() { controller->processPanel->UpdateTexts(); }

void clMainPageList::SelectPage() {
  if (!initialised || running) return;
  workArea->menuButton->SetVisible(false);
  portIndicator->SetVisible(false);
  clKestovarDeviceList* docks = devices->DockList();
  clCustomKestovarDevice* dock = docks->masterDevice;
  if (docks->FirstFreeMemberSlot() < 2 || !dock) {
    ShowNoDiskPage();
    return;
  }
  clDisk* first = dock->Member(0).disk;
  clDisk* second = dock->Member(1).disk;
  clPageDiskToDisk& page = *pageDiskToDisk;
  if (dock->baysKnown) {
    const bool firstIsA = dock->Member(0).bay == 'A';
    page.source.disk = firstIsA ? first : second;
    page.destination.disk = firstIsA ? second : first;
    page.changeButton->SetEnabled(false);
  } else {
    if (!(page.source.disk == second && page.destination.disk == first)) {
      page.source.disk = first;
      page.destination.disk = second;
    }
    page.changeButton->SetEnabled(true);
  }
  workArea->menuButton->SetIcons(DiskIcon(docks, page.source.disk), DiskIcon(docks, page.destination.disk));
  workArea->menuButton->SetVisible(true);
  ShowDiskToDiskPage();
}

void clMainPageList::ShowDiskToDiskPage() {
  workArea->menuButton->SetClickHandler({});
  workArea->menuButton->SetEnabled(false);
  SetStateIcon(kStateReady);
  workArea->FillSource(pageDiskToDisk->source.disk);
  workArea->FillDestination(pageDiskToDisk->destination.disk);
  workArea->HidePlanned();
  workArea->LayoutRows();
  workArea->AttachAll(devices->Drives());
  clSectorDisk* destination = pageDiskToDisk->destination.disk;
  pageDiskToDisk->startButton->SetEnabled(destination && CanClone(workArea->sourceRow->list, *destination));
  portIndicator->SetVisible(devices->DockList()->masterDevice && devices->DockList()->masterDevice->baysKnown);
  SetActivePage(pageDiskToDisk);
  UpdateAccessNotice();
  pageDiskToDisk->changeButton->SetVisible(pageDiskToDisk->changeButton->GetEnabled());
}

void clMainPageList::ShowNoDiskPage() {
  workArea->menuButton->SetVisible(false);
  // A disk that cannot be read would show as an empty or wrong row: the notice stands
  // in its place.
  workArea->FillSource(DisksNeedElevation() ? nullptr : devices->DockList()->systemDisk);
  workArea->FillDestination(nullptr);
  workArea->HidePlanned();
  workArea->AttachAll(devices->Drives());
  workArea->LayoutRows();
  SetStateIcon(kStateIdle);
  SetActivePage(pageNoDisk);
  UpdateAccessNotice();
}

void clMainPageList::ResetPages() {
  workArea->menuButton->SetVisible(false);
  workArea->FillSource(nullptr);
  workArea->FillDestination(nullptr);
  workArea->HidePlanned();
  SetActivePage(nullptr);
  UpdateAccessNotice();
}

void clMainPageList::SwapDisks() {
  clPageDiskToDisk& page = *pageDiskToDisk;
  std::swap(page.source.disk, page.destination.disk);
  clKestovarDeviceList* docks = devices->DockList();
  workArea->menuButton->SetIcons(DiskIcon(docks, page.source.disk), DiskIcon(docks, page.destination.disk));
  workArea->FillSource(page.source.disk);
  workArea->FillDestination(page.destination.disk);
  workArea->LayoutRows();
  workArea->AttachAll(devices->Drives());
  clSectorDisk* destination = page.destination.disk;
  page.startButton->SetEnabled(destination && CanClone(workArea->sourceRow->list, *destination));
}

void clMainPageList::CancelConfirmationFor(std::int32_t diskNumber) {
  if (!confirmDialog || !confirmDialog->Visible()) return;
  if (diskNumber == workArea->sourceRow->DiskNumber() || diskNumber == workArea->destinationRow->DiskNumber())
    confirmDialog->OnSecondButton();
}

void clMainPageList::AttachVolume(clDevice* volume) { workArea->AttachVolume(volume); }

void clMainPageList::DetachVolume(clDevice* volume) {
  if (volume && volume->kind == DeviceKind::Drive) workArea->DetachLetter(static_cast<clDrive*>(volume)->letter);
}

void clMainPageList::StartCommand() {
  TclListItemDisk* source = workArea->sourceRow;
  TclListItemDisk* destination = workArea->destinationRow;
  TclListItemDestDisk* planned = workArea->plannedRow;
  planned->list.layout = DiskLayout{};
  planned->list.layout.diskNumber = destination->list.layout.diskNumber;
  planned->list.layout.bytesPerSector = destination->list.layout.bytesPerSector;
  planned->list.layout.totalSectors = destination->list.layout.totalSectors;
  if (!LoadPlan(planned->list, source->list)) return;
  plannedFrom = source->list.layout;
  planned->SyncCells();
  planned->shownDisk = destination->shownDisk;
  planned->UpdateTexts();
  planned->SetVisible(true);
  destination->SetVisible(false);
  workArea->LayoutRows();
  confirmDialog->SetFirstButtonText(msg::kStart);
  confirmDialog->SetSecondButtonText(msg::kCancel);
  ShowConfirmation(confirmDialog);
}

void clMainPageList::OnConfirmCancel() {
  SelectPage();
  mainForm->SetEnabled(true);
}

void clMainPageList::OnConfirmStart() {
  mainForm->SetEnabled(true);
  // The confirmation did not hold the tick: a volume arrival or a stale re-read may have
  // rebuilt the source row since the plan was made from it.
  if (activePage != pageDiskToDisk || !(workArea->sourceRow->list.layout == plannedFrom) ||
      workArea->plannedRow->list.entries.empty()) {
    ShowErrorByNumber(msg::kInitFailed);
    SelectPage();
    return;
  }
  SetStateIcon(kStateCloning);
  SetActivePage(pageCopy);
  StartDiskClone();
  const bool exitNow = exitAfterRun, suspendNow = suspendAfterRun;
  exitAfterRun = suspendAfterRun = false;
  if (exitNow) {
    EndProgram();
    return;
  }
  if (suspendNow) {
    OnSuspend();
    return;
  }
  SelectPage();
}

std::uint32_t clMainPageList::StartDiskClone() {
  clPageDriveCopyProcess& page = *pageCopy;
  clWindowTimer* timer = devices->RefreshTimer();
  page.overallStep = std::make_unique<clStep>();
  running = true;
  SetSetupEnabled(false);
  timer->SetEnabled(false);
  timer->SetInterval(kBusyInterval);
  timer->SetHandler([this] { BusyAnimation(); });
  page.phase = 0;
  timer->SetEnabled(true);
  page.cancelRequested = false;

  std::uint32_t result = 0;
  {
    clUiIdleWait wait;
    clKestovarDeviceList* docks = devices->DockList();
    clDiskCloneRun run(*docks, workArea->sourceRow->list, workArea->plannedRow->list);
    run.idleWait = &wait;
    run.directCopier = docks;
    run.partitionProgress = &clMainPageList::PartitionProgress;
    run.partitionProgressContext = this;
    run.progressDisplay = &clMainPageList::ProgressDisplay;
    run.progressDisplayContext = this;
    // Exit or suspend may have come before the first partition.
    if (exitAfterRun || suspendAfterRun) page.cancelRequested = true;
    currentRun = &run;
    result = run.RunDiskClone(page.overallStep.get(), &page.cancelRequested);
    run.ReleasePartitionCopies();
    currentRun = nullptr;
  }
  for (TclCustomSubItemDrive* c : workArea->plannedRow->cells) c->UpdateColors();
  for (TclCustomSubItemDrive* c : workArea->sourceRow->cells) c->UpdateColors();
  timer->SetEnabled(false);
  // Leaving the program: its outcome box would only hold the exit up.
  if (exitAfterRun) {
  } else if (result == 0) {
    FinishStep(page.overallStep.get());
    processPanel->overallBar->SetPosition(100);
    bool bad = false;
    for (const auto& e : workArea->sourceRow->list.entries) bad = bad || e->badSectors;
    if (bad)
      ShowWarningMessage(FormatMessageText(GetMessageText(msg::kCloneCompleteBadSectors),
                                           static_cast<int>(workArea->plannedRow->list.layout.diskNumber)));
    else
      ShowInformationMessage(GetMessageText(msg::kCloneComplete));
  } else if (result != static_cast<std::uint32_t>(msg::kCancel)) {
    ShowRunError(static_cast<std::int32_t>(result));
  }
  timer->SetEnabled(false);
  timer->SetInterval(clKestovarDeviceMap::kRefreshInterval);
  timer->SetHandler([this] { Tick(); });
  workArea->arrow->SetImage(static_cast<std::int32_t>(pic::kTransferArrow1));
  timer->SetEnabled(true);
  SetSetupEnabled(true);
  page.overallStep.reset();
  running = false;
  return result;
}

void clMainPageList::ShowRunError(std::int32_t number) {
  // With two disks of one kind in the dock, "read failed" alone does not say which one
  // to look at: the text names the disk as its row does.
  std::int32_t disk = -1;
  if (number == msg::kReadFailed) disk = static_cast<std::int32_t>(workArea->sourceRow->list.layout.diskNumber);
  if (number == msg::kWriteFailed) disk = static_cast<std::int32_t>(workArea->plannedRow->list.layout.diskNumber);
  const char16_t* text = GetMessageText(number);
  const char16_t* diskFormat = GetMessageText(msg::kDiskNumber);
  if (disk < 0 || !text || !diskFormat) {
    ShowErrorByNumber(number);
    return;
  }
  std::u16string shown = text;
  shown += u"\r\n";
  shown += FormatMessageText(diskFormat, static_cast<int>(disk));
  ShowErrorMessage(shown.c_str());
}

void clMainPageList::BusyAnimation() {
  static constexpr std::uint32_t kFrames[] = {pic::kTransferArrow1, pic::kTransferArrow2, pic::kTransferArrow3,
                                              pic::kTransferArrow4};
  int& phase = pageCopy->phase;
  workArea->arrow->SetImage(static_cast<std::int32_t>(kFrames[phase & 3]));
  phase = (phase + 1) & 3;
}

void clMainPageList::RaiseCancel() {
  pageCopy->cancelRequested = true;
  if (pageCopy->overallStep) Cancel(pageCopy->overallStep.get());
}

void clMainPageList::CancelCommand() {
  clWindowTimer* timer = devices->RefreshTimer();
  timer->SetEnabled(false);
  if (AskYesNo(GetMessageText(msg::kConfirmCancel))) RaiseCancel();
  if (running) timer->SetEnabled(true);
}

void clMainPageList::PartitionProgress(void* context, clDriveCopyStep* step) {
  auto* self = static_cast<clMainPageList*>(context);
  ui::Application().ProcessMessages();
  clStep* root = step->Root();
  const std::uint32_t now = step->Now();
  if (root->lastNotifyTick != 0 && now - root->lastNotifyTick < kProgressInterval) return;
  root->lastNotifyTick = now;
  clPartitionEntryList& planned = self->workArea->plannedRow->list;
  for (std::size_t i = 0; self->currentRun && i < planned.entries.size(); ++i) {
    const clPartitionCopy* copy = self->currentRun->CopyAt(i);
    if (!copy || copy->step.get() != step) continue;
    for (TclCustomSubItemDrive* c : self->workArea->plannedRow->cells)
      if (c->entry == planned.entries[i].get()) static_cast<TclSubItemDestDrive*>(c)->progress->SetPosition(Percent(step));
  }
  if (step->parent) self->processPanel->ShowFigures(*step->parent, now);
}

void clMainPageList::ProgressDisplay(void* context, PartitionEntry& entry, bool shown) {
  auto* self = static_cast<clMainPageList*>(context);
  for (TclCustomSubItemDrive* c : self->workArea->plannedRow->cells)
    if (c->entry == &entry) static_cast<TclSubItemDestDrive*>(c)->ShowProgress(shown);
}
