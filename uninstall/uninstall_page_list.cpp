/*
 * Builds the uninstaller's window and switches between its pages. Initialize runs the whole
 * sequence: size, language tables, message dialog, frame, pages, texts and last the first page.
 * The window pointer must be set before that call, since the frame, the step markers and their
 * positions all depend on it. The base class drives the order, and clUninstallPageList supplies
 * the pages through the virtual CreatePages and FirstPage.
 */
#include "uninstall/uninstall_page_list.h"

#include <new>

#include "common/files/settings.h"
#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "os/process.h"
#include "resources/pictures/picture_ids.h"
#include "ui/dialogs/message_functions.h"
#include "ui/widgets/control_factory.h"

namespace {
constexpr os::Color kWhite = os::Rgb(0xFF, 0xFF, 0xFF);
constexpr os::Color kDialogColor = os::Rgb(0xE6, 0xE6, 0xE6);
constexpr int kEdge = 10;
constexpr int kButtonsFromBottom = 32;
constexpr int kTitleLeft = 80;
constexpr int kTitleFontHeight = 16;
constexpr int kTitleRightGap = 8;
constexpr int kPictureLeft = 100;
constexpr int kPictureTop = 120;
constexpr int kStepsLeft = 32;
constexpr int kStepsTop = 80;
constexpr int kDialogTextTop = 28;
constexpr int kDialogMinWidth = 149;
constexpr int kStepCount = 3;

// Top is taken from the client height at this moment (400 - 32 = 368), so the window must have its
// final size first. The button starts hidden.
TclLabelButton* PageButton(ui::TForm* window, int left, ui::Anchors anchors) {
  TclLabelButton* button = CreatePageButton(window);
  if (!button) return nullptr;
  button->SetLeft(left);
  button->SetTop(window->ClientHeight() - kButtonsFromBottom);
  button->SetAnchors(anchors);
  button->SetVisible(false);
  return button;
}
}  // namespace

clCustomUninstallPageList::clCustomUninstallPageList() { os::FailCriticalErrorsQuietly(); }

clCustomUninstallPageList::~clCustomUninstallPageList() {
  // The pages go before the controls they show, and the dialog stops being the program's.
  Clear();
  // The dialog member is destroyed after this body, so the program's pointer to it is cleared
  // here; another dialog set meanwhile is left alone.
  if (MessageDialog() == dialog.get()) SetMessageDialog(nullptr);
}

bool clCustomUninstallPageList::Initialize() {
  if (!window) return false;
  CreateOutlineBox(window);
  // Comes before the frame, whose positions are computed from the client size.
  window->SetClientSize(kUninstallClientWidth, kUninstallClientHeight);
  if (!LoadLanguageTables()) {
    // The text is passed directly, because looking one up by number needs the tables that just
    // failed to load.
    ShowErrorMessage(kNoLanguageListText);
    return false;
  }
  const std::string code = ReadLanguageSetting();
  if (!code.empty()) SelectLanguage(code.c_str());
  // Stops at the first part that fails, so the pages are created only on a complete frame.
  if (!CreateMessageDialog() || !CreateFrame() || !CreatePages()) {
    ShowErrorByNumber(msg::uninstall::kNoMemory);
    return false;
  }
  UpdateTexts();
  SetActivePage(FirstPage());
  return true;
}

bool clCustomUninstallPageList::CreateMessageDialog() {
  auto* made = new (std::nothrow) TclGeneralMsgDialog;
  if (!made) return false;
  // Owned at once, so every early return below still leaves the dialog to be freed.
  dialog.reset(made);
  if (!made->HandleAllocated()) return false;
  made->textTopOffset = kDialogTextTop;
  made->minimumWidth = kDialogMinWidth;
  made->SetColor(kDialogColor);
  made->okText = msg::uninstall::kOk;
  made->cancelText = msg::uninstall::kCancel;
  made->yesText = msg::uninstall::kYes;
  made->noText = msg::uninstall::kNo;
  if (!CreateOutlineBox(made) || !CreateMovableTitleStrip(made) || !made->Build()) return false;
  // Registered only after Build succeeded; a half-built dialog never becomes the program's.
  SetMessageDialog(made);
  return true;
}

bool clCustomUninstallPageList::CreateFrame() {
  if (!CreateMovableTitleStrip(window)) return false;
  if (!CreateTitleVersionLabel(window)) return false;
  frame.footerHeight = kUninstallFooterHeight;
  frame.bandTop = kTitleStripHeight;
  frame.bandHeight = kUninstallBandHeight;
  if (!CreateFooterStrip(window, frame.footerHeight) || !CreateBandStrip(window, frame.bandTop, frame.bandHeight))
    return false;

  auto* title = new (std::nothrow) TclUniLabel(window);
  if (!title) return false;
  ui::TFont font = window->Font();
  font.bold = true;
  font.height = kTitleFontHeight;
  title->SetFont(font);
  title->SetTransparent(true);
  title->SetAutoSize(true);
  title->SetLeft(kTitleLeft);
  // Centres one line in the band: (55 - 16) / 2 = 19 pixels below its top.
  title->SetTop(frame.bandTop + (frame.bandHeight - kTitleFontHeight) / 2);
  title->SetParent(window);
  frame.title = title;
  // 500 - 80 - 8 = 412 pixels; SetTitle wraps anything wider.
  frame.titleMaxWidth = window->ClientWidth() - kTitleLeft - kTitleRightGap;

  auto* picture = new (std::nothrow) TclResImage(window);
  if (!picture || !picture->SetImage(pic::uninstall::kPicture)) return false;
  picture->SetLeft(kPictureLeft);
  picture->SetTop(kPictureTop);
  picture->SetParent(window);
  frame.picture = picture;

  const int width = window->ClientWidth();
  frame.left = PageButton(window, kEdge, ui::akLeft | ui::akBottom);
  frame.right = PageButton(window, width - kEdge - 100, ui::akRight | ui::akBottom);
  // Placed from the right button, which must therefore exist first: 500 - 10 - 100 = 390 for the
  // right one, then 390 - 10 - 100 = 280 for this one.
  frame.middle = frame.right ? PageButton(window, frame.right->GetLeft() - kEdge - 100, ui::akRight | ui::akBottom)
                             : nullptr;
  return frame.left && frame.middle && frame.right;
}

void clCustomUninstallPageList::UpdateTexts() {
  const std::uint8_t charset = GetLanguageCharset();
  if (window) window->SetFontCharset(charset);
  if (frame.title) frame.title->SetFontCharset(charset);
  for (TclLabelButton* b : {frame.left, frame.middle, frame.right})
    if (b) b->SetFontCharset(charset);
}

void clCustomUninstallPageList::SetTitle(std::u16string_view text) {
  ui::TLabel* title = frame.title;
  if (!title) return;
  // A previous long title may have left the label wrapped at a fixed width, so both settings are
  // reset before the new text is measured.
  title->SetWordWrap(false);
  title->SetAutoSize(true);
  title->SetCaption(text);
  if (title->Width() <= frame.titleMaxWidth) return;
  title->SetWidth(frame.titleMaxWidth);
  title->SetWordWrap(true);
  title->AdjustBounds();
}

bool clUninstallPageList::CreatePages() {
  steps = CreateStepIndicators(window, kStepCount, pic::uninstall::kStepSeparator);
  if (!steps) return false;
  // TColor keeps blue in the high byte, so 0x589200 is red 00, green 92, blue 58.
  steps->activeFill = os::Rgb(0x00, 0x92, 0x58);  // TColor 0x589200
  steps->activeFont = kWhite;
  steps->inactiveFill = os::Rgb(0x16, 0x43, 0x30);  // TColor 0x304316
  steps->inactiveFont = os::Rgb(0xB5, 0xB5, 0xB5);
  steps->PlaceVertically(kStepsTop);
  steps->PlaceHorizontally(kStepsLeft);
  startPage = new (std::nothrow) clPageUninstallStart(*this);
  if (!startPage) return false;
  // Step numbers run from 1 to kStepCount, and SetActivePage hands them to ShowStep.
  startPage->stepNumber = 1;
  if (!AddPage(this, startPage)) return false;
  progressPage = new (std::nothrow) clPageUninstallProgress(*this);
  if (!progressPage) return false;
  progressPage->stepNumber = 2;
  if (!AddPage(this, progressPage)) return false;
  finalPage = new (std::nothrow) clPageUninstallFinal(*this);
  if (!finalPage) return false;
  finalPage->stepNumber = 3;
  return AddPage(this, finalPage);
}

// The markers move before the base call because entering the progress page runs the whole list;
// moved afterwards, they would show the old step during the run. A null page, the current page or
// a busy list leaves them as they are.
bool clUninstallPageList::SetActivePage(clCustomPage* page) {
  if (steps && page && page != activePage && !busy) steps->ShowStep(page->stepNumber);
  return clCustomUninstallPageList::SetActivePage(page);
}
