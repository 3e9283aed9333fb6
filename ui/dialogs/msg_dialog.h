#pragma once
// The programs' own message dialog: an icon, a word-wrapped text and one or two label
// buttons, sized to the text and centred over the main window; the main program's dark
// variant with its logo header, its non-modal clone confirmation, and the uninstaller's
// white one.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/widgets/buttons.h"
#include "ui/forms/form.h"
#include "ui/widgets/widget_base.h"

// Icons of the dialog (bitmap resources, 32 x 32).
inline constexpr std::int32_t kIconInformation = 21210;
inline constexpr std::int32_t kIconWarning = 21211;
inline constexpr std::int32_t kIconError = 21212;
inline constexpr std::int32_t kIconQuestion = 21213;
inline constexpr std::int32_t kProductLogo = 21304;

class TFormMsgDialog : public ui::TForm {
public:
  TFormMsgDialog();

  virtual void SetFirstButtonText(std::int32_t number);
  virtual void SetSecondButtonText(std::int32_t number);
  virtual int ContentWidth();
  virtual void PlaceButtons();
  virtual void Layout();
  virtual int ContentHeight();
  virtual void OnFirstButton();
  virtual void OnSecondButton();
  // false when a part could not be made.
  virtual bool Build();

  // The dialog operations.
  void Reset();
  void PrepareQuestion(const char16_t* text);
  bool Ask(const char16_t* text);
  void ShowError(const char16_t* text);
  void ShowInformation(const char16_t* text);
  void ShowWarning(const char16_t* text);

  TclUniLabel* messageLabel = nullptr;
  TclResImage* icon = nullptr;
  TclLabelButton* firstButton = nullptr;
  TclLabelButton* secondButton = nullptr;
  bool result = false;
  std::int32_t textTopOffset = 0;
  std::int32_t minimumWidth = 0;
  std::int32_t okText = 0;
  std::int32_t cancelText = 0;
  std::int32_t yesText = 0;
  std::int32_t noText = 0;

protected:
  void KeyDown(os::WParam key, bool& handled) override;
  // Closes with the result: a modal dialog ends its loop, a non-modal one hides.
  void CloseWith(bool value);
  void ShowNotice(std::int32_t iconId, const char16_t* text);
  // Label buttons of 100 x 24 at the dialog's lower right, anchored right and bottom.
  TclLabelButton* AddButton(int left, bool transparent);
};

class TclMainMsgDialog : public TFormMsgDialog {
public:
  bool Build() override;
  int ContentHeight() override;
  TclResImage* header = nullptr;
};

// The clone confirmation: shown without waiting while the main form stays disabled.
class TclConfirmDialog : public TclMainMsgDialog {
public:
  bool Build() override;
  void OnFirstButton() override;
  void OnSecondButton() override;
  // The program's actions after each button (Start, Cancel).
  std::function<void()> onConfirm;
  std::function<void()> onCancel;
};

// Disables the main form and shows the confirmation question (text 20057) without waiting.
void ShowConfirmation(TclConfirmDialog* dialog);

class TclGeneralMsgDialog : public TFormMsgDialog {
public:
  TclGeneralMsgDialog();
  bool Build() override;
  int ContentHeight() override;
};
