// The widget gallery for the screenshot test: ui_gallery <Windows folder>. For each of
// six languages it shows a form holding every widget kind, then every kind of message
// dialog, each modal until the test clicks one of its buttons with the real pointer.
// Once a window is painted it writes <folder>\scene-<n>.txt: what it is, where it is on
// the screen, where to click to go on, and where its pictures and texts are, so the test
// knows where ink must be. The gallery form also appends its rectangle to
// <folder>\geometry.txt on every move and resize, and the question dialogs their answers
// to <folder>\answers.txt.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/texts/language_list.h"
#include "common/texts/message_numbers.h"
#include "common/texts/message_text.h"
#include "os/gui.h"
#include "ui/forms/application.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/control_factory.h"
#include "ui/forms/drop_down_list.h"
#include "ui/forms/form.h"
#include "ui/widgets/form_move.h"
#include "ui/forms/memo.h"
#include "ui/dialogs/message_functions.h"
#include "ui/dialogs/msg_dialog.h"
#include "ui/widgets/progress.h"
#include "ui/forms/shape.h"
#include "ui/widgets/step_indicators.h"
#include "ui/forms/timer.h"

namespace {
constexpr const char* kLanguages[] = {"ENG", "RUS", "ELL", "JPN", "CHS", "KOR"};
constexpr os::Color kWhite = os::Rgb(0xFF, 0xFF, 0xFF);
constexpr os::Color kDialogGreen = os::Rgb(0x14, 0x51, 0x38);
constexpr os::Color kWindowGreen = os::Rgb(0x01, 0x2C, 0x1A);
constexpr int kGalleryWidth = 560;
constexpr int kGalleryHeight = 430;
constexpr int kGalleryMinWidth = 440;
constexpr int kGalleryMinHeight = 330;

std::string gFolder;
int gScene = 0;

const char16_t* Text(std::int32_t number) {
  const char16_t* t = MsgText(number);
  return t ? t : u"?";
}

std::u16string Joined(std::initializer_list<std::int32_t> numbers, const char16_t* between) {
  std::u16string s;
  for (std::int32_t n : numbers) {
    if (!s.empty()) s += between;
    s += Text(n);
  }
  return s;
}

std::string Lower(const char* code) {
  std::string s(code);
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

void AppendLine(const char* file, const std::string& line) {
  if (std::FILE* f = std::fopen((gFolder + "\\" + file).c_str(), "a")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

std::string RectText(const os::Rect& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.Width()) + " " +
         std::to_string(r.Height());
}

// What the test is told about one shown window.
struct Scene {
  std::string kind;  // gallery or dialog
  std::string name;  // the screenshot's name
  ui::TForm* form = nullptr;
  os::Point click;  // client point of the control that goes on
  std::vector<std::pair<std::string, os::Rect>> marks;  // "ink" or "blank", client rectangles
  void Ink(const os::Rect& r) { marks.push_back({"ink", r}); }
  void Blank(const os::Rect& r) { marks.push_back({"blank", r}); }
};

// Written once the window has painted; the rename makes the file appear whole.
void WriteScene(const Scene& s) {
  os::UpdateWindowNow(s.form->Handle());
  const std::string base = gFolder + "\\scene-" + std::to_string(gScene);
  std::FILE* f = std::fopen((base + ".tmp").c_str(), "w");
  if (!f) return;
  const os::Point click = os::ClientToScreen(s.form->Handle(), s.click);
  std::string text = "kind " + s.kind + "\nname " + s.name + "\nwindow " + RectText(s.form->BoundsRect()) +
                     "\nclient " + std::to_string(s.form->ClientWidth()) + " " +
                     std::to_string(s.form->ClientHeight()) + "\nclick " + std::to_string(click.x) + " " +
                     std::to_string(click.y) + "\n";
  for (const auto& [what, r] : s.marks) text += what + " " + RectText(r) + "\n";
  std::fputs(text.c_str(), f);
  std::fclose(f);
  std::rename((base + ".tmp").c_str(), (base + ".txt").c_str());
  ++gScene;
}

// Tells the test about the scene once the modal loop that shows it runs.
class clSceneTimer {
public:
  clSceneTimer() {
    timer.SetInterval(200);
    timer.onTimer = [this](ui::TTimer* t) {
      t->SetEnabled(false);
      WriteScene(pending);
    };
  }
  void Arm(const Scene& scene) {
    pending = scene;
    timer.SetEnabled(true);
  }

private:
  ui::TTimer timer;
  Scene pending;
};

os::Rect Inflated(const os::Rect& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

os::Rect BoxOf(const ui::TControl* c) {
  return os::RectOf(c->GetLeft(), c->GetTop(), c->GetWidth(), c->GetHeight());
}

// Logs its rectangle on every move and resize, as the window system reports them.
class TGalleryForm : public ui::TForm {
public:
  TGalleryForm() : ui::TForm(ui::FormOptions{false}) {}
  void HandleWindowMessage(os::WindowMessage& message) override {
    ui::TForm::HandleWindowMessage(message);
    if (message.message == os::kWmMove || message.message == os::kWmSize)
      AppendLine("geometry.txt", RectText(os::GetWindowBounds(Handle())) + " " + std::to_string(ClientWidth()) +
                                     " " + std::to_string(ClientHeight()));
  }
};

TclUniLabel* AddLabel(ui::TForm* form, int x, int y, const std::u16string& text) {
  auto* label = new TclUniLabel(form);
  label->SetParent(form);
  label->SetLeft(x);
  label->SetTop(y);
  label->SetCaption(text);
  return label;
}

TclResImage* AddPicture(ui::TForm* form, std::int32_t id, int x, int y) {
  auto* image = new TclResImage(form);
  image->SetTransparent(true);
  image->SetImage(id);
  image->SetParent(form);
  image->SetLeft(x);
  image->SetTop(y);
  return image;
}

// Every widget kind on one form, in the current language; closed by its Close button.
void ShowGallery(clSceneTimer& scenes, const char* code) {
  TGalleryForm form;
  ui::Application().SetMainForm(&form);
  form.SetCaption(u"Kestovar gallery");
  ui::TFont font = form.Font();
  font.charset = MsgCharset();
  font.color = kWhite;
  form.SetFont(font);
  form.SetColor(kWindowGreen);
  form.SetClientSize(kGalleryWidth, kGalleryHeight);
  form.SetMinSize(kGalleryMinWidth, kGalleryMinHeight);
  form.CentreOnScreen();
  Scene scene{"gallery", Lower(code) + "-gallery", &form};

  CreateOutlineBox(&form)->SetPenColor(kWhite);
  CreateMovableTitleStrip(&form);
  scene.Ink(os::RectOf(2, 2, 145, 24));  // the title picture
  ui::TLabel* version = CreateVersionLabel(&form);
  version->SetLeft(165);
  version->SetTop(8);
  version->SetFontColor(kWhite);
  scene.Ink(Inflated(version->BoundsRect(), 1));
  scene.Blank(os::RectOf(kGalleryWidth - 120, 4, 100, 20));  // the empty end of the strip

  CreateBandStrip(&form, 28, 40);
  TclUniLabel* title = AddLabel(&form, 16, 40, Text(msg::kAboutLine1));
  title->SetFontColor(0);
  scene.Ink(Inflated(title->BoundsRect(), 1));

  TclUniLabel* select = AddLabel(&form, 16, 84, Text(msg::kSelectLanguage));
  scene.Ink(Inflated(select->BoundsRect(), 1));
  auto* list = new ui::TUniDropDownList(&form);
  list->SetBounds(select->Left() + select->Width() + 8, 80, 150, 21);
  list->SetParent(&form);
  for (clTavkObject* node = LanguageList()->FirstChild(); node; node = node->next) {
    const char16_t* name = LanguageDisplayName(static_cast<clMsgObject*>(node));
    const int index = list->Add(name ? name : u"?");
    if (static_cast<clMsgObject*>(node) == LanguageList()->currentTable) list->SetItemIndex(index);
  }

  TclCaptionCheckBox* autostart = CreateCaptionCheckBox(&form);
  autostart->SetLeft(16);
  autostart->SetTop(110);
  autostart->SetCaption(Text(msg::kAutostart));
  autostart->SetState(kChecked);
  autostart->SetWidthLimit(270);  // long translations are cut, with the whole text as hint
  scene.Ink(os::RectOf(16, 110, 16, 17));
  scene.Ink(Inflated(autostart->caption->BoundsRect(), 1));
  // Every state, enabled and disabled.
  const std::uint8_t states[] = {kChecked, kUnchecked, kThirdState};
  for (int i = 0; i < 6; ++i) {
    TclCaptionCheckBox* box = CreateCaptionCheckBox(&form);
    box->SetLeft(16 + i * 24);
    box->SetTop(136);
    box->SetState(states[i / 2]);
    box->SetEnabled(i % 2 == 0);
  }
  scene.Ink(os::RectOf(16, 136, 6 * 24, 17));

  auto* cut = new TclLabel(&form);
  cut->SetParent(&form);
  cut->SetBounds(16, 162, 220, 16);
  cut->SetCaption(Joined({msg::kAboutLine1, msg::kAboutLine2}, u" "));
  scene.Ink(cut->BoundsRect());

  auto* bar = new TclStdProgress(&form);
  bar->SetParent(&form);
  bar->SetLeft(16);
  bar->SetTop(184);
  bar->SetWidth(250);
  bar->SetForeColor(os::Rgb(0x21, 0x6E, 0x4F));
  bar->SetBackColor(kWhite);
  bar->SetPosition(42.7f);
  ui::TFont percent = bar->GetFont();
  percent.color = 0;  // the form's white would vanish on the bar's white half
  bar->SetFont(percent);
  scene.Ink(BoxOf(bar));
  auto* full = new TclStdProgress(&form);
  full->SetParent(&form);
  full->SetLeft(16);
  full->SetTop(206);
  full->SetWidth(250);
  full->SetForeColor(os::Rgb(0x14, 0x51, 0x38));
  full->SetPosition(100);

  auto steps = CreateStepIndicators(&form, 3, 21422);
  if (steps) {
    steps->activeFill = os::Rgb(0x00, 0x92, 0x58);
    steps->activeFont = kWhite;
    steps->inactiveFill = os::Rgb(0x16, 0x43, 0x30);
    steps->inactiveFont = os::Rgb(0xB5, 0xB5, 0xB5);
    steps->PlaceVertically(230);
    steps->PlaceHorizontally(16);
    steps->ShowStep(2);
    scene.Ink(os::RectOf(16, 230, 150, 23));
  }

  auto* memo = new ui::TUniMemo(&form);
  memo->SetBounds(16, 262, 250, 90);
  memo->SetAnchors(ui::akAll);
  memo->SetParent(&form);
  memo->SetText(Joined({msg::kTotalTime, msg::kRead, msg::kWrite, msg::kReadFailed, msg::kWriteFailed}, u"\r\n"));
  scene.Ink(os::RectOf(18, 264, 120, 60));

  TclHotImageButton* menu = CreateImageButton(&form, 21428, 21429, 21427);
  menu->SetLeft(300);
  menu->SetTop(80);
  menu->SetCaption(Text(msg::kCloneExternal));
  menu->SetClickHandler([](ui::TControl*) {});
  scene.Ink(BoxOf(menu));
  TclHotImageButton* current = CreateImageButton(&form, 21428, 21429, 21427);
  current->SetLeft(300);
  current->SetTop(136);
  current->SetCaption(Text(msg::kCloneExternal));
  current->SetEnabled(false);
  const std::int32_t round[] = {21402, 21405, 21408};
  for (int i = 0; i < 3; ++i) {
    TclHotImageButton* b = CreateImageButton(&form, round[i], round[i], round[i]);
    b->SetLeft(300 + i * 32);
    b->SetTop(196);
  }
  scene.Ink(os::RectOf(300, 196, 90, 25));
  AddPicture(&form, 21410, 400, 201);
  AddPicture(&form, 21430, 430, 194);
  AddPicture(&form, 21423, 480, 194);

  auto* plain = new TclButton(&form);
  plain->SetParent(&form);
  plain->SetBounds(300, 232, 100, 20);
  plain->SetCaption(Text(msg::kChange));
  plain->SetFontColor(kWhite);
  auto* shape = new ui::TShape(&form);
  shape->SetShape(ui::ShapeKind::kRoundRect);
  shape->SetBrushColor(os::Rgb(0x21, 0x6E, 0x4F));
  shape->SetPenColor(kWhite);
  shape->SetBounds(410, 232, 60, 20);
  shape->SetParent(&form);
  TclResImage* logo = AddPicture(&form, kProductLogo, 300, 262);
  scene.Ink(Inflated(logo->BoundsRect(), 2));

  CreateFooterStrip(&form, 45);
  TclLabelButton* start = CreatePageButton(&form);
  start->SetButtonBounds(10, kGalleryHeight - 34, 100, 24);
  start->SetCaption(Text(msg::kStart));
  TclLabelButton* cancel = CreatePageButton(&form);
  cancel->SetButtonBounds(kGalleryWidth - 220, kGalleryHeight - 34, 100, 24);
  cancel->SetCaption(Text(msg::kCancel));
  cancel->SetEnabled(false);
  TclLabelButton* close = CreatePageButton(&form);
  close->SetButtonBounds(kGalleryWidth - 110, kGalleryHeight - 34, 100, 24);
  close->SetCaption(Text(msg::kClose));
  close->SetClickHandler([&form](ui::TControl*) { form.Close(); });
  for (TclLabelButton* b : {start, cancel, close}) {
    b->SetAnchors(ui::akRight | ui::akBottom);
    scene.Ink(os::RectOf(b->GetLeft(), b->GetTop(), b->GetWidth(), b->GetHeight()));
  }
  start->SetAnchors(ui::akLeft | ui::akBottom);
  AddResizeGrip(&form, 21422);
  scene.click = {close->GetLeft() + 50, close->GetTop() + 12};

  scenes.Arm(scene);
  form.ShowModal();
  ui::Application().SetMainForm(nullptr);
}

// Shows one dialog kind through the call given and tells the test where to click.
template <typename Show>
void ShowDialog(clSceneTimer& scenes, TFormMsgDialog& dialog, const std::string& name, bool clickSecond, Show show) {
  Scene scene{"dialog", name, &dialog};
  // The layout is known only once the dialog has sized itself: the scene is filled in
  // by the timer that runs inside the modal loop.
  dialog.onShow = [&](ui::TForm*) {
    Scene s = scene;
    s.Ink(Inflated(dialog.icon->BoundsRect(), 2));
    s.Ink(Inflated(dialog.messageLabel->BoundsRect(), 1));
    for (TclLabelButton* b : {dialog.firstButton, dialog.secondButton})
      if (b && b->Visible()) s.Ink(os::RectOf(b->GetLeft(), b->GetTop(), b->GetWidth(), b->GetHeight()));
    TclLabelButton* target = clickSecond ? dialog.secondButton : dialog.firstButton;
    s.click = {target->GetLeft() + 50, target->GetTop() + 12};
    // The gap between the icon and the buttons, right of the text, holds nothing.
    const os::Rect text = dialog.messageLabel->BoundsRect();
    if (dialog.ClientWidth() - text.right > 16)
      s.Blank(os::Rect{text.right + 4, text.top, dialog.ClientWidth() - 6, text.bottom});
    scenes.Arm(s);
  };
  show();
  dialog.onShow = nullptr;
}

TclMainMsgDialog* BuildMainDialog() {
  auto* dialog = new TclMainMsgDialog();
  if (!dialog->Build()) return nullptr;
  dialog->minimumWidth = 165;
  dialog->SetColor(kDialogGreen);
  dialog->SetFontColor(kWhite);
  dialog->okText = msg::kOk;
  dialog->cancelText = msg::kCancel;
  dialog->yesText = msg::kYes;
  dialog->noText = msg::kNo;
  return dialog;
}

void ShowDialogs(clSceneTimer& scenes, const char* code) {
  // A main form for the dialogs to centre over, as in the programs.
  ui::TForm anchor(ui::FormOptions{false});
  anchor.SetClientSize(kGalleryWidth, kGalleryHeight);
  anchor.CentreOnScreen();
  ui::Application().SetMainForm(&anchor);
  std::unique_ptr<TclMainMsgDialog> main(BuildMainDialog());
  auto general = std::make_unique<TclGeneralMsgDialog>();
  if (!main || !general->Build()) return;
  general->okText = msg::kOk;
  SetMessageDialog(main.get());
  const std::string lang = Lower(code);
  const std::u16string warning = FormatMessageText(Text(msg::kCloneCompleteBadSectors), 2);
  std::u16string longText;
  for (int i = 0; i < 4; ++i)
    longText += Joined({msg::kAboutLine1, msg::kAboutLine2, msg::kReadFailed, msg::kWriteFailed}, u" ") + u" ";
  ShowDialog(scenes, *main, lang + "-information", false, [] { ShowInformationMessage(Text(msg::kCloneComplete)); });
  ShowDialog(scenes, *main, lang + "-warning", false, [&] { ShowWarningMessage(warning.c_str()); });
  ShowDialog(scenes, *main, lang + "-error", false, [] { ShowErrorMessage(Text(msg::kReadFailed)); });
  ShowDialog(scenes, *main, lang + "-question", true, [] {
    AppendLine("answers.txt", AskYesNo(Text(msg::kConfirmStart)) ? "yes" : "no");
  });
  ShowDialog(scenes, *main, lang + "-long", false, [&] { ShowInformationMessage(longText.c_str()); });
  ShowDialog(scenes, *general, lang + "-general", false, [&] {
    general->SetFontCharset(MsgCharset());
    general->ShowError(Text(msg::kInitFailed));
  });
  SetMessageDialog(nullptr);
  ui::Application().SetMainForm(nullptr);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ui_gallery FOLDER\n");
    return 2;
  }
  gFolder = argv[1];
  if (!LoadLanguageTables() || !ui::Application().Initialize(u"Kestovar")) return 1;
  clSceneTimer scenes;
  for (const char* code : kLanguages) {
    if (!SelectLanguage(code)) {
      std::fprintf(stderr, "no %s table\n", code);
      return 1;
    }
    ShowGallery(scenes, code);
    ShowDialogs(scenes, code);
  }
  std::FILE* f = std::fopen((gFolder + "\\scene-" + std::to_string(gScene) + ".txt").c_str(), "w");
  if (f) {
    std::fputs("kind end\n", f);
    std::fclose(f);
  }
  ui::Application().Finalize();
  ReleaseLanguageTables();
  return 0;
}
