#pragma once
// The application object: the program's title and its hidden application window (class
// "TApplication", found by a second instance), the main form, the active form, every
// form alive (a modal form disables the others), the message loop with its idle work,
// processing of pending messages, the hint shown for the control under the pointer, and
// the source of pictures.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "os/gui.h"
#include "os/window.h"

namespace ui {
class TForm;
class TControl;
class THintWindow;
class TTimer;
class clImageSource;

inline constexpr char kApplicationWindowClass[] = "TApplication";

class TApplication : public os::clWindowProcedure {
public:
  TApplication();
  ~TApplication() override;

  // Makes the application window titled with the title (a new one each time); false
  // when it cannot be made.
  bool Initialize(std::u16string_view title);
  // Destroys the application window, the hint and its timer; forms are their owners' to
  // destroy. Tests end with it before the simulated machine is reset.
  void Finalize();
  os::Handle Handle() const { return window; }
  const std::u16string& Title() const { return title; }
  void SetTitle(std::u16string_view text);

  TForm* MainForm() const { return mainForm; }
  void SetMainForm(TForm* form) { mainForm = form; }
  // The form that was last activated and is still shown; none.
  TForm* ActiveForm() const { return activeForm; }

  // Runs the message loop until WM_QUIT (Terminate), with onIdle whenever the queue runs dry.
  int Run();
  // Dispatches every message already queued, then returns.
  void ProcessMessages();
  // Ends Run.
  void Terminate();
  bool Terminated() const { return terminated; }
  std::function<void()> onIdle;
  // Every message of the application window (WM_ACTIVATEAPP, WM_QUERYENDSESSION...).
  std::function<void(os::WindowMessage&)> onMessage;

  // Hides every form (the application goes to the taskbar or the tray), and back.
  void Minimize();
  void Restore();

  // Pictures by resource id; the default loads the program's bitmap resources and
  // PNG pictures through the PNG reader given to it.
  clImageSource& ImageSource();
  void SetImageSource(clImageSource* source);

  // How long the pointer rests on a control before its hint shows, in milliseconds.
  std::uint32_t hintPause = 500;
  THintWindow* HintWindow() const { return hintWindow.get(); }

  // Framework links.
  void AddForm(TForm* form);
  void RemoveForm(TForm* form);
  const std::vector<TForm*>& Forms() const { return forms; }
  void FormActivated(TForm* form, bool active);
  void FormHidden(TForm* form);
  // The control under the pointer changed; none when the pointer left every control.
  void HotControlChanged(TControl* control);
  // Anything that ends a hover (a press, a control going away) takes the hint down.
  void CancelHint();
  void ControlDestroyed(TControl* control);

  void HandleWindowMessage(os::WindowMessage& message) override;

private:
  void ShowHintNow();

  os::Handle window = 0;
  std::u16string title;
  TForm* mainForm = nullptr;
  TForm* activeForm = nullptr;
  std::vector<TForm*> forms;
  bool terminated = false;
  clImageSource* imageSource = nullptr;
  std::unique_ptr<clImageSource> defaultSource;
  std::unique_ptr<THintWindow> hintWindow;
  std::unique_ptr<TTimer> hintTimer;
  TControl* hintControl = nullptr;
};

// The one application object of the program.
TApplication& Application();
}  // namespace ui
