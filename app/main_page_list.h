#pragma once
// The main controller: builds the main window's controls and pages, wires the device
// layer to them, runs the one refresh timer, answers the tray, power and session
// messages, runs a clone from the Start button and tears everything down again.
#include <cstdint>
#include <memory>

#include "app/about_form.h"
#include "app/access_notice.h"
#include "app/error_view_form.h"
#include "app/loading_form.h"
#include "app/process_panel.h"
#include "app/setup_form.h"
#include "app/tray_icon.h"
#include "app/work_area.h"
#include "devices/dock/kestovar_device_map.h"
#include "engine/disk_clone_run.h"
#include "engine/copy/progress_step.h"
#include "engine/plan/partition_entry_list.h"
#include "ui/widgets/buttons.h"
#include "ui/forms/form.h"
#include "ui/dialogs/msg_dialog.h"
#include "ui/pages/page_list.h"
#include "ui/forms/popup_menu.h"

inline constexpr std::int32_t kStateIdle = 0;
inline constexpr std::int32_t kStateReady = 1;
inline constexpr std::int32_t kStateCloning = 2;

class clMainPageList;

class clPageNoDisk : public clCustomPage {};

class clPageDiskToDisk : public clCustomPage {
public:
  void Enter() override;
  void Leave() override;
  void UpdateTexts() override;
  clKestovarDisk source, destination;
  TclLabelButton* startButton = nullptr;   // owned by the main form
  TclLabelButton* changeButton = nullptr;  // owned by the main form
};

class clPageDriveCopyProcess : public clCustomPage {
public:
  explicit clPageDriveCopyProcess(clMainPageList* controller) : controller(controller) {}
  void Enter() override;
  void Leave() override;
  void UpdateTexts() override;
  clMainPageList* controller;
  int phase = 0;
  std::unique_ptr<clStep> overallStep;
  bool cancelRequested = true;
};

class clMainPageList : public clCustomWinPageList, public clDockListHost {
public:
  explicit clMainPageList(ui::TForm* mainForm);
  ~clMainPageList() override;

  bool Initialize() override;
  bool CreatePages() override;
  void UpdateTexts() override;
  void OnSuspend() override;
  void OnResume() override;

  bool CheckSystem();
  bool CreateMessageDialog();
  bool CreateControls();
  void OnFirstActivate();
  void ExitProgram();
  void OnTick();
  void SetSetupEnabled(bool enabled);
  void SetStateIcon(std::int32_t index);
  void ShowFromTray();
  void PopupTrayMenu();
  void ShowMainWindow();
  void HideToTray();
  void HandleWindowMessage(os::WindowMessage& message);
  void ShowSetup();
  void ShowAbout();
  // The help file of the current language, else the one of every language, opened by the
  // shell; nothing happens when the installation names none.
  void ShowHelp();
  // The loading form's bar, when the form is there.
  void LoadingProgress(int value);
  // The notice shown while the disks cannot be opened, its button's command.
  void UpdateAccessNotice();
  void RestartAsAdministrator();

  // Clone pages.
  void SelectPage() override;
  void CancelConfirmationFor(std::int32_t diskNumber) override;
  void AttachVolume(clDevice* volume) override;
  void DetachVolume(clDevice* volume) override;
  void ShowNoDiskPage();
  void ShowDiskToDiskPage();
  void ResetPages();
  void SwapDisks();
  void StartCommand();
  void OnConfirmStart();
  void OnConfirmCancel();
  std::uint32_t StartDiskClone();
  void CancelCommand();
  // The run's end message for a failure; read and write failures name their disk.
  void ShowRunError(std::int32_t number);
  void BusyAnimation();
  static void PartitionProgress(void* context, clDriveCopyStep* step);
  static void ProgressDisplay(void* context, PartitionEntry& entry, bool shown);
  // A run is between its start and its end.
  bool Running() const { return running; }
  // Raises the run's cancel as the Cancel button's Yes does.
  void RaiseCancel();

  ui::TForm* mainForm;  // not owned
  bool initialised = false;
  std::unique_ptr<clKestovarDeviceMap> devices;
  std::unique_ptr<clTrayIconList> trayIcons;
  clTrayIcon* trayIcon = nullptr;
  std::unique_ptr<ui::TPopupMenu> trayMenu;
  std::unique_ptr<clWorkArea> workArea;
  std::unique_ptr<clMainProcessPanel> processPanel;
  std::unique_ptr<TclSetupForm> setupForm;
  std::unique_ptr<TFormAbout> aboutForm;
  std::unique_ptr<TFormErrorView> errorViewForm;
  std::unique_ptr<TFormLoading> loadingForm;  // start-up only
  std::unique_ptr<clAccessNotice> accessNotice;
  TclConfirmDialog* confirmDialog = nullptr;  // owned, deleted with the controller
  TclMainMsgDialog* messageDialog = nullptr;  // owned, deleted with the controller
  TclHotImageButton* setupButton = nullptr;
  TclHotImageButton* minimiseButton = nullptr;
  ui::TShape* separator = nullptr;
  TclResImage* portIndicator = nullptr;
  clPageDiskToDisk* pageDiskToDisk = nullptr;
  clPageNoDisk* pageNoDisk = nullptr;
  clPageDriveCopyProcess* pageCopy = nullptr;
  std::int32_t stateIcon = -1;
  std::uint32_t shellMessage = 0;

  // The plan of the open confirmation or the run: the source row's layout as it was
  // planned, to tell whether the row still shows it when Start is confirmed.
  DiskLayout plannedFrom;
  // Exit, WM_CLOSE and suspend wait for the run to return.
  bool running = false;
  bool exitAfterRun = false;
  bool suspendAfterRun = false;
  clDiskCloneRun* currentRun = nullptr;  // while StartDiskClone runs it

private:
  void Tick();
  void EndProgram();
  // Exit or WM_CLOSE while a run is active: cancelled, the program ends once it returns.
  void LeaveAfterRun();
};

// The controller of the running program; none outside its life.
clMainPageList* MainController();
