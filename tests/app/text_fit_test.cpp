// Every text of the main window and the settings form fits its control in each of the
// eight languages, measured with the simulated screen's text metrics: inside the window,
// not cut (an end ellipsis excepted, which is how a row shortens a long name), and not
// run into the next text, in the language's charset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/system/os_version.h"
#include "common/texts/language_list.h"
#include "os/sim/devices/sim_disks.h"
#include "os/sim/sim_machine.h"
#include "tests/app/app_rig.h"
#include "ui/forms/label.h"
#include "ui/widgets/widget_base.h"

namespace {
using namespace apptest;

constexpr const char* kCodes[] = {"ENG", "CHT", "CHS", "JPN", "KOR", "FRA", "DEU", "RUS"};

std::string Describe(const ui::TLabel* l) {
  return "\"" + std::string(l->Caption().begin(), l->Caption().end()) + "\" at " + std::to_string(l->Left()) + "," +
         std::to_string(l->Top()) + " " + std::to_string(l->Width()) + "x" + std::to_string(l->Height());
}

bool Overlap(const ui::TControl* a, const ui::TControl* b) {
  return a->Left() < b->Left() + b->Width() && b->Left() < a->Left() + a->Width() && a->Top() < b->Top() + b->Height() &&
         b->Top() < a->Top() + a->Height();
}

// The faults of one form as shown now; empty when every text fits.
std::vector<std::string> Misfits(const ui::TForm& form) {
  std::vector<std::string> faults;
  std::vector<const ui::TLabel*> texts;
  for (const ui::TControl* c : form.Controls()) {
    if (!c->Visible()) continue;
    if (c->Left() < 0 || c->Top() < 0 || c->Left() + c->Width() > form.ClientWidth() ||
        c->Top() + c->Height() > form.ClientHeight())
      faults.push_back("outside the window: control at " + std::to_string(c->Left()) + "," + std::to_string(c->Top()) +
                       " " + std::to_string(c->Width()) + "x" + std::to_string(c->Height()));
    const auto* l = dynamic_cast<const ui::TLabel*>(c);
    if (!l || l->Caption().empty()) continue;
    texts.push_back(l);
    // Texts of the language tables sit in Unicode labels and buttons; in another charset
    // the system draws their letters as boxes.
    if (dynamic_cast<const TclUniLabel*>(c) && l->Font().charset != GetLanguageCharset())
      faults.push_back("charset " + std::to_string(l->Font().charset) + " of " + Describe(l));
    if (l->EndEllipsis()) continue;
    const os::Size e = l->TextExtent();
    if (e.width > l->Width() || e.height > l->Height())
      faults.push_back("cut: " + Describe(l) + " needs " + std::to_string(e.width) + "x" + std::to_string(e.height));
  }
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      if (Overlap(texts[i], texts[j])) faults.push_back("overlap: " + Describe(texts[i]) + " and " + Describe(texts[j]));
  return faults;
}

class TextFit : public AppFlow {
protected:
  void TearDown() override {
    AppFlow::TearDown();
    os::sim::TheMachine().administrator = true;
    os::sim::SetProxyDriverInstalled(true);
    RefreshOsDescription();
  }

  // Each language made current as the settings form makes it, then both forms judged.
  void CheckEveryLanguage(const char* page) {
    for (const char* code : kCodes) {
      SCOPED_TRACE(std::string(page) + ", " + code);
      ASSERT_TRUE(SelectLanguage(code));
      c_->RefreshTexts();
      c_->setupForm->UpdateTexts();
      for (const std::string& f : Misfits(*program_.mainForm)) ADD_FAILURE() << "main window: " << f;
      for (const std::string& f : Misfits(*c_->setupForm)) ADD_FAILURE() << "settings: " << f;
    }
  }
};

TEST_F(TextFit, TheNoDiskPageWithTheAdministratorNotice) {
  os::sim::TheMachine().administrator = false;
  os::sim::SetProxyDriverInstalled(false);
  RefreshOsDescription();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  c_->ShowMainWindow();
  ASSERT_TRUE(c_->accessNotice->Visible());
  CheckEveryLanguage("no-disk page");
}

TEST_F(TextFit, TheVersionSitsOnTheTitleStripRightOfTheTitlePicture) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  c_->ShowMainWindow();
  const ui::TLabel* version = nullptr;
  for (const ui::TControl* c : program_.mainForm->Controls())
    if (const auto* l = dynamic_cast<const ui::TLabel*>(c); l && l->Caption() == u"Ver 1.07.02") version = l;
  ASSERT_NE(version, nullptr);
  constexpr int kTitlePictureWidth = 149, kTitleStripHeight = 28;
  EXPECT_GE(version->Left(), kTitlePictureWidth) << Describe(version);
  EXPECT_LE(version->Top() + version->Height(), kTitleStripHeight) << Describe(version);
  EXPECT_EQ(version->Font().color, os::Rgb(0xFF, 0xFF, 0xFF));
}

TEST_F(TextFit, TheDiskToDiskAndCopyPages) {
  if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "mmd", "mcopy", "truncate", "dd"}))
    GTEST_SKIP() << "sfdisk, mkfs.fat, mtools or truncate missing";
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(PlugSampleDock());
  c_->ShowMainWindow();
  ASSERT_EQ(c_->activePage, c_->pageDiskToDisk);
  CheckEveryLanguage("disk-to-disk page");
  // The copy page's panel as a run shows it, its figures at their widest.
  c_->SetActivePage(c_->pageCopy);
  c_->processPanel->readValue->SetCaption(u"999.99 GB");
  c_->processPanel->writeValue->SetCaption(u"999.99 GB");
  c_->processPanel->totalValue->SetCaption(u"99:59:59");
  c_->processPanel->elapsedValue->SetCaption(u"99:59:59");
  CheckEveryLanguage("copy page");
}
}  // namespace
