#include "app/main_page_list.h"

#include "common/files/info_file.h"
#include "common/files/settings.h"
#include "common/system/os_version.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "common/texts/message_text.h"
#include "devices/nt/proxy_driver.h"
#include "os/file.h"
#include "os/process.h"
#include "os/tray.h"
#include "resources/pictures/picture_ids.h"
#include "ui/forms/application.h"
#include "ui/widgets/control_factory.h"
#include "ui/dialogs/message_functions.h"

namespace {
clMainPageList* gController = nullptr;

const os::Color kWindowColor = os::Rgb(0x01, 0x2C, 0x1A);
constexpr int kClientWidth = 755;
constexpr int kClientHeight = 577;
constexpr int kSeparatorLeft = 189;
// SHCNE_ALLEVENTS-like mask and every source, as the shell takes them.
constexpr std::int32_t kAllShellEvents = 0x7FFFFFFF;

void Caption(TclLabelButton* b, std::int32_t number) {
  if (!b) return;
  if (const char16_t* t = GetMessageText(number)) b->SetCaption(t);
}

TclLabelButton* PageButton(ui::TForm* form) {
  TclLabelButton* b = CreatePageButton(form);
  if (!b) return nullptr;
  b->normalFontColor = os::Rgb(0xFF, 0xFF, 0xFF);
  b->hotFontColor = os::Rgb(0xFF, 0xFF, 0xFF);
  b->disabledFontColor = os::Rgb(0xAA, 0xAA, 0xAA);
  b->normalBackColor = os::Rgb(0x21, 0x6B, 0x4D);
  b->hotBackColor = os::Rgb(0x00, 0x92, 0x58);
  b->disabledBackColor = os::Rgb(0x16, 0x43, 0x30);
  b->SetAnchors(ui::akRight | ui::akBottom);
  b->Repaint();
  b->SetVisible(false);
  return b;
}
}  // namespace

clMainPageList* MainController() { return gController; }

clMainPageList::clMainPageList(ui::TForm* mainForm) : mainForm(mainForm) { gController = this; }

clMainPageList::~clMainPageList() {
  trayIcons.reset();
  if (devices) {
    if (clKestovarDeviceList* docks = devices->DockList()) docks->DeregisterShellNotifications();
    devices->RefreshTimer()->SetEnabled(false);
    devices->RefreshTimer()->SetHandler({});
  }
  devices.reset();
  SetMessageDialog(nullptr);
  // The dialogs are top-level forms of their own: no form owns them.
  delete confirmDialog;
  confirmDialog = nullptr;
  delete messageDialog;
  messageDialog = nullptr;
  if (gController == this) gController = nullptr;
}

bool clMainPageList::CheckSystem() {
  if (IsSupportedOs()) return true;
  ShowErrorMessage(FormatMessageText(GetMessageText(msg::kUnsupportedOs), u"Kestovar", GetOsName()));
  return false;
}

bool clMainPageList::CreateMessageDialog() {
  messageDialog = new TclMainMsgDialog;
  messageDialog->minimumWidth = 165;
  messageDialog->SetColor(os::Rgb(0x14, 0x51, 0x38));
  messageDialog->SetFontColor(os::Rgb(0xFF, 0xFF, 0xFF));
  if (!messageDialog->Build()) return false;
  messageDialog->okText = msg::kOk;
  messageDialog->cancelText = msg::kCancel;
  messageDialog->yesText = msg::kYes;
  messageDialog->noText = msg::kNo;
  SetMessageDialog(messageDialog);
  return true;
}

bool clMainPageList::Initialize() {
  if (!mainForm || !mainForm->HandleAllocated()) return false;
  mainForm->RemoveCaption();
  loadingForm = std::make_unique<TFormLoading>();
  // The splash only tells the user something is happening; start-up goes on without it.
  if (!loadingForm->ShowLoading()) loadingForm.reset();
  if (!LoadLanguageTables()) {
    ShowErrorMessage(u"Allocated memory fail !");
    return false;
  }
  const std::string code = ReadLanguageSetting();
  if (!code.empty()) SelectLanguage(code.c_str());
  if (!CreateMessageDialog()) {
    ShowErrorByNumber(msg::kNoMemory);
    return false;
  }
  LoadingProgress(10);
  if (!CheckSystem()) return false;
  LoadingProgress(20);
  const bool controls = CreateControls();
  LoadingProgress(30);
  if (!controls || !CreatePages()) {
    ShowErrorByNumber(msg::kNoMemory);
    return false;
  }
  LoadingProgress(40);
  UpdateTexts();
  LoadingProgress(50);
  devices = std::make_unique<clKestovarDeviceMap>(this);
  LoadingProgress(60);
  if (!devices->Start()) {
    ShowErrorByNumber(msg::kNoMemory);
    return false;
  }
  workArea->docks = devices->DockList();
  clKestovarDeviceList* docks = devices->DockList();
  devices->SetDeviceEvents([docks](clDevice* d) { docks->OnDiskArrival(d); },
                           [docks](clDevice* d) { docks->OnDiskRemoval(d); });
  LoadingProgress(70);
  devices->Process();
  // The tray icon draws the first number of the hidden window's counter, the shell
  // notification the second.
  trayIcons = std::make_unique<clTrayIconList>();
  trayIcon = trayIcons->CreateIcon(devices->NextMessageNumber());
  trayIcons->SetWindow(devices->WindowHandle());
  SetStateIcon(kStateIdle);
  trayIcon->SetTip(ui::Application().Title());
  trayIcon->Bind(kTrayRightClick, [this](clTrayIcon*) { PopupTrayMenu(); });
  trayIcon->Bind(kTrayLeftDoubleClick, [this](clTrayIcon*) { ShowFromTray(); });
  trayIcon->Add();
  RefreshTexts();
  devices->RefreshTimer()->SetHandler([this] { Tick(); });
  devices->RefreshTimer()->SetEnabled(true);
  LoadingProgress(80);
  devices->SetMessageHook([this](os::WindowMessage& m) { HandleWindowMessage(m); });
  mainForm->onActivate = [this](ui::TForm*) { OnFirstActivate(); };
  LoadingProgress(90);
  shellMessage = devices->NextMessageNumber();
  docks->RegisterShellNotifications(devices->WindowHandle(), shellMessage);
  ui::Application().onMessage = [this](os::WindowMessage& m) {
    if (m.message == os::kWmClose) {
      m.handled = true;
      EndProgram();
    }
    if (m.message == os::kWmSysCommand && (m.wParam & 0xFFF0) == os::kScRestore) {
      m.handled = true;
      if (initialised) ShowMainWindow();
    }
  };
  return true;
}

bool clMainPageList::CreateControls() {
  ui::TForm* f = mainForm;
  f->SetClientSize(kClientWidth, kClientHeight);
  f->SetColor(kWindowColor);
  ui::TFont font = f->Font();
  font.color = os::Rgb(0xFF, 0xFF, 0xFF);
  f->SetFont(font);
  if (!CreateMovableTitleStrip(f) || !CreateTitleVersionLabel(f)) return false;
  auto* banner = new ui::TShape(f);
  banner->SetPenColor(os::Rgb(0x1B, 0x41, 0x32));
  banner->SetBrushColor(os::Rgb(0x1B, 0x41, 0x32));
  banner->SetBounds(0, 28, kClientWidth, 139);
  banner->SetAnchors(ui::akLeft | ui::akTop | ui::akRight);
  banner->SetParent(f);
  auto* bannerImage = new TclResImage(f);
  bannerImage->SetParent(f);
  bannerImage->SetImage(static_cast<std::int32_t>(pic::kBanner));
  bannerImage->SetLeft(0);
  bannerImage->SetTop(28);
  auto* column = new ui::TShape(f);
  column->SetPenColor(os::Rgb(0x0E, 0x37, 0x26));
  column->SetBrushColor(os::Rgb(0x0E, 0x37, 0x26));
  column->SetBounds(0, 167, 173, kClientHeight - 167);
  column->SetAnchors(ui::akLeft | ui::akTop | ui::akBottom);
  column->SetParent(f);
  separator = new ui::TShape(f);
  separator->SetPenColor(os::Rgb(0x9B, 0xA6, 0x9D));
  separator->SetBrushColor(os::Rgb(0x9B, 0xA6, 0x9D));
  separator->SetBounds(kSeparatorLeft, kClientHeight - 64, kClientWidth - 205, 1);
  separator->SetAnchors(ui::akLeft | ui::akRight | ui::akBottom);
  separator->SetParent(f);

  auto* about = CreateImageButton(f, pic::kAboutButton, pic::kAboutButton, pic::kAboutButton);
  auto* help = CreateImageButton(f, pic::kHelpButton, pic::kHelpButton, pic::kHelpButton);
  setupButton = CreateImageButton(f, pic::kSetupButton, pic::kSetupButton, pic::kSetupButton);
  minimiseButton = CreateImageButton(f, pic::kMinimiseButton, pic::kMinimiseButton, pic::kMinimiseButton);
  if (!about || !help || !setupButton || !minimiseButton) return false;
  minimiseButton->SetClickHandler([this](ui::TControl*) { HideToTray(); });
  minimiseButton->SetLeft(kClientWidth - minimiseButton->GetWidth() - 8);
  minimiseButton->SetTop((28 - minimiseButton->GetHeight()) / 2);
  help->SetLeft(minimiseButton->GetLeft());
  help->SetTop(36);
  about->SetLeft(help->GetLeft() - about->GetWidth() - 4);
  about->SetTop(36);
  setupButton->SetLeft(about->GetLeft() - setupButton->GetWidth() - 4);
  setupButton->SetTop(36);
  for (TclHotImageButton* b : {about, help, setupButton, minimiseButton}) b->SetAnchors(ui::akTop | ui::akRight);
  setupButton->SetClickHandler([this](ui::TControl*) { ShowSetup(); });
  about->SetClickHandler([this](ui::TControl*) { ShowAbout(); });
  help->SetClickHandler([this](ui::TControl*) { ShowHelp(); });
  setupForm = std::make_unique<TclSetupForm>();
  aboutForm = std::make_unique<TFormAbout>();
  errorViewForm = std::make_unique<TFormErrorView>();
  if (!setupForm->Build() || !aboutForm->Build() || !errorViewForm->Build()) return false;
  setupForm->onLanguageChanged = [this] { RefreshTexts(); };

  confirmDialog = new TclConfirmDialog;
  confirmDialog->SetColor(os::Rgb(0x14, 0x51, 0x38));
  confirmDialog->SetFontColor(os::Rgb(0xFF, 0xFF, 0xFF));
  if (!confirmDialog->Build()) return false;
  confirmDialog->onConfirm = [this] { OnConfirmStart(); };
  confirmDialog->onCancel = [this] { OnConfirmCancel(); };

  workArea = std::make_unique<clWorkArea>(f, kSeparatorLeft, separator->Width());
  portIndicator = new TclResImage(f);
  portIndicator->SetParent(f);
  portIndicator->SetImage(static_cast<std::int32_t>(pic::kPortIndicator));
  portIndicator->SetTransparent(true);
  portIndicator->SetLeft(kSeparatorLeft + separator->Width() - portIndicator->Width());
  portIndicator->SetTop(299);
  portIndicator->SetAnchors(ui::akTop | ui::akRight);
  portIndicator->SetVisible(false);
  processPanel = std::make_unique<clMainProcessPanel>(f, kSeparatorLeft, separator->Top(), separator->Width());
  if (!processPanel->cancelButton) return false;
  TclLabelButton* styled = PageButton(f);
  if (!styled) return false;
  // The panel's Cancel takes the page-button colours too.
  processPanel->cancelButton->normalFontColor = styled->normalFontColor;
  processPanel->cancelButton->hotFontColor = styled->hotFontColor;
  processPanel->cancelButton->disabledFontColor = styled->disabledFontColor;
  processPanel->cancelButton->normalBackColor = styled->normalBackColor;
  processPanel->cancelButton->hotBackColor = styled->hotBackColor;
  processPanel->cancelButton->disabledBackColor = styled->disabledBackColor;
  processPanel->cancelButton->Repaint();
  delete styled;

  trayMenu = std::make_unique<ui::TPopupMenu>(f);
  trayMenu->Add(u"muShow", u"Show")->onClick = [this](ui::TMenuItem*) { ShowFromTray(); };
  trayMenu->Add(u"", u"-");
  trayMenu->Add(u"muSetup", u"Setup")->onClick = [this](ui::TMenuItem*) { ShowSetup(); };
  trayMenu->Add(u"muHelp", u"Help")->onClick = [this](ui::TMenuItem*) { ShowHelp(); };
  trayMenu->Add(u"muAbout", u"About")->onClick = [this](ui::TMenuItem*) { ShowAbout(); };
  trayMenu->Add(u"", u"-");
  trayMenu->Add(u"muExit", u"Exit")->onClick = [this](ui::TMenuItem*) { ExitProgram(); };
  TclLabelButton* restart = PageButton(f);
  if (!restart) return false;
  restart->SetLeft(kClientWidth - restart->GetWidth() - 16);
  restart->SetTop(separator->Top() + 12);
  restart->SetClickHandler([this](ui::TControl*) { RestartAsAdministrator(); });
  accessNotice = std::make_unique<clAccessNotice>(f, kSeparatorLeft, kSourceBlockTop, separator->Width(), restart);
  f->SetMinSize(666, 565);
  return true;
}

bool clMainPageList::CreatePages() {
  pageDiskToDisk = new clPageDiskToDisk;
  pageDiskToDisk->startButton = PageButton(mainForm);
  pageDiskToDisk->changeButton = PageButton(mainForm);
  if (!pageDiskToDisk->startButton || !pageDiskToDisk->changeButton) return false;
  TclLabelButton* start = pageDiskToDisk->startButton;
  start->SetLeft(mainForm->ClientWidth() - start->GetWidth() - 16);
  start->SetTop(separator->Top() + 12);
  start->SetClickHandler([this](ui::TControl*) { StartCommand(); });
  TclLabelButton* change = pageDiskToDisk->changeButton;
  change->SetLeft(start->GetLeft() - change->GetWidth() - 16);
  change->SetTop(start->GetTop());
  change->SetClickHandler([this](ui::TControl*) { SwapDisks(); });
  if (!AddPage(this, pageDiskToDisk)) return false;
  pageNoDisk = new clPageNoDisk;
  if (!AddPage(this, pageNoDisk)) return false;
  pageCopy = new clPageDriveCopyProcess(this);
  return AddPage(this, pageCopy);
}

void clMainPageList::UpdateTexts() {
  mainForm->SetFontCharset(GetLanguageCharset());
  accessNotice->UpdateTexts();
  if (GetMessageText(msg::kCloneExternal)) workArea->menuButton->hint = GetMessageText(msg::kCloneExternal);
  if (GetMessageText(msg::kSetup)) setupButton->hint = GetMessageText(msg::kSetup);
  if (GetMessageText(msg::kMinimized)) minimiseButton->hint = GetMessageText(msg::kMinimized);
  if (!trayMenu) return;
  if (const char16_t* t = GetMessageText(msg::kShow)) trayMenu->Find(u"muShow")->caption = FormatMessageText(t, u"Kestovar");
  if (const char16_t* t = GetMessageText(msg::kSetup)) trayMenu->Find(u"muSetup")->caption = t;
  if (const char16_t* t = GetMessageText(msg::kHelp)) trayMenu->Find(u"muHelp")->caption = t;
  if (const char16_t* t = GetMessageText(msg::kAbout)) trayMenu->Find(u"muAbout")->caption = FormatMessageText(t, u"Kestovar");
  if (const char16_t* t = GetMessageText(msg::kExit)) trayMenu->Find(u"muExit")->caption = FormatMessageText(t, u"Kestovar");
}

void clMainPageList::OnFirstActivate() {
  ShowMainWindow();
  if (loadingForm) {
    LoadingProgress(100);
    loadingForm->Close();
    loadingForm.reset();
    ui::Application().ProcessMessages();
  }
  mainForm->onActivate = nullptr;
  HideToTray();
  initialised = true;
  if (!activePage) SelectPage();
}

void clMainPageList::ShowMainWindow() {
  mainForm->Show();
  mainForm->Restore();
  mainForm->BringToFront();
  ui::Application().ProcessMessages();
}

void clMainPageList::HideToTray() {
  mainForm->Hide();
  ui::Application().ProcessMessages();
}

void clMainPageList::ShowFromTray() {
  ui::TMenuItem* show = trayMenu ? trayMenu->Find(u"muShow") : nullptr;
  if (!show || show->enabled) ShowMainWindow();
}

void clMainPageList::PopupTrayMenu() {
  const os::Point at = os::GetCursorPosition();
  if (ui::TForm* active = ui::Application().ActiveForm()) os::SetForegroundWindow(active->Handle());
  trayMenu->Popup(at.x, at.y);
}

void clMainPageList::ShowSetup() {
  // A run holds the disks and the settings stay shut meanwhile.
  if (running || !setupButton->GetEnabled()) return;
  setupForm->ShowSetup(*mainForm);
}

void clMainPageList::ShowAbout() { aboutForm->ShowAbout(*mainForm); }

void clMainPageList::ShowHelp() { OpenHelpFile(GetLanguageCode()); }

void clMainPageList::UpdateAccessNotice() {
  accessNotice->SetVisible(activePage == pageNoDisk && DisksNeedElevation());
}

void clMainPageList::RestartAsAdministrator() {
  std::string program;
  if (!os::GetModuleFileNameA(program)) return;
  // The new process looks for a running instance by the application window's title and
  // would hand over to this one instead of starting: the title goes first.
  const std::u16string title = ui::Application().Title();
  ui::Application().SetTitle(u"");
  if (!os::StartElevated(program.c_str())) {
    // Consent declined: this instance stays as it was.
    ui::Application().SetTitle(title);
    return;
  }
  ExitProgram();
}

void clMainPageList::LoadingProgress(int value) {
  if (loadingForm) loadingForm->SetProgress(value);
}

void clMainPageList::SetSetupEnabled(bool enabled) {
  setupButton->SetEnabled(enabled);
  if (ui::TMenuItem* item = trayMenu->Find(u"muSetup")) item->enabled = enabled;
}

void clMainPageList::SetStateIcon(std::int32_t index) {
  static constexpr std::uint32_t kIcons[] = {pic::kStateIconIdle, pic::kStateIconReady, pic::kStateIconCloning};
  if (index < 0 || index > 2) return;
  stateIcon = index;
  const os::Handle icon = os::LoadIconResource(kIcons[index], 16);
  os::SetWindowIcon(mainForm->Handle(), icon);
  if (trayIcon) trayIcon->SetIcon(icon);
}

void clMainPageList::Tick() {
  clWindowTimer* timer = devices->RefreshTimer();
  timer->SetEnabled(false);
  devices->Process();
  OnTick();
  // A run that started inside this tick has re-armed the timer for itself.
  if (!running) timer->SetEnabled(true);
}

void clMainPageList::OnTick() { workArea->RefreshRows(); }

void clMainPageList::HandleWindowMessage(os::WindowMessage& m) {
  if (trayIcons) trayIcons->Dispatch(m.message, m.wParam, m.lParam);
  if (shellMessage != 0 && m.message == shellMessage) return;
  if (m.message == os::kWmPowerBroadcast || m.message == os::kWmActivateApp || m.message == os::kWmQueryEndSession) {
    os::LResult result = 0;
    clCustomWinPageList::HandleMessage(m.message, m.wParam, m.lParam, &result);
    if (m.message == os::kWmQueryEndSession) {
      m.result = result;
      m.handled = true;
    }
  }
}

void clMainPageList::OnSuspend() {
  if (running) {
    // The run holds the disks; they go once it has returned.
    suspendAfterRun = true;
    RaiseCancel();
    return;
  }
  devices->RefreshTimer()->SetHandler({});
  ui::Application().ProcessMessages();
  devices->DockList()->ClearAll();
  devices->MarkAllRemoved();
  devices->Process();
  ResetPages();
}

void clMainPageList::OnResume() {
  ui::Application().ProcessMessages();
  devices->RefreshTimer()->SetHandler([this] { Tick(); });
  devices->RefreshTimer()->SetEnabled(true);
}

void clMainPageList::ExitProgram() {
  if (running) {
    // Closing now would free the disks under the run: the run is cancelled and the
    // program closes once it has returned.
    LeaveAfterRun();
    return;
  }
  devices->SetMessageHook({});
  EndProgram();
}

void clMainPageList::LeaveAfterRun() {
  exitAfterRun = true;
  RaiseCancel();
  // An open box (the outcome, or the Cancel question) would hold the run, and so the
  // exit, until someone answers it.
  TFormMsgDialog* box = MessageDialog();
  if (box && box->Visible() && box->IsModal()) box->Close();
}

void clMainPageList::EndProgram() {
  if (running) {
    LeaveAfterRun();
    return;
  }
  mainForm->Close();
  ui::Application().Terminate();
}
