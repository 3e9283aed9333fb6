// What arrives while a clone runs or while its confirmation is open: WM_CLOSE and the
// system's suspend cancel the run and act once it has returned; a Start confirmed after
// the source row changed under the plan is abandoned with 20010 and planned again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/texts/message_numbers.h"
#include "os/window.h"
#include "tests/app/app_rig.h"

namespace {
using namespace apptest;

class RunMends : public AppFlow {
protected:
  void SetUp() override {
    AppFlow::SetUp();
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "mmd", "mcopy", "truncate", "dd"}))
      GTEST_SKIP() << "sfdisk, mkfs.fat, mtools or truncate missing";
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(PlugSampleDock());
    ASSERT_EQ(c_->activePage, c_->pageDiskToDisk);
    // Bay B's writes pass through this handler, which counts them and, at the first one
    // during a run, plays what the test gives.
    os::sim::SimDisk* bayB = dock_.bays[1];
    clImageDisk* image = bayB->image.get();
    clMainPageList* controller = c_;
    bayB->transferHandler = [this, controller, image](bool write, std::uint64_t offset, void* buffer,
                                                      std::uint32_t count, std::uint32_t& error) {
      if (write) {
        ++writes_;
        if (onFirstWrite_ && controller->Running()) std::exchange(onFirstWrite_, nullptr)();
      }
      const std::uint64_t lba = offset / 512;
      const auto low = static_cast<std::uint32_t>(lba), high = static_cast<std::uint32_t>(lba >> 32);
      return write ? image->WriteSectors(low, high, buffer, count / 512)
                   : image->ReadSectors(low, high, buffer, count / 512);
    };
    AnswerMessages();
  }

  // Start and its confirmation's Start.
  void StartAndConfirm() {
    c_->StartCommand();
    ASSERT_TRUE(c_->confirmDialog->Visible());
    c_->confirmDialog->OnFirstButton();
  }

  std::function<void()> onFirstWrite_;
  int writes_ = 0;
};

TEST_F(RunMends, CloseDuringTheRunCancelsItAndClosesAfterwards) {
  bool wasRunning = false, terminatedInside = true;
  onFirstWrite_ = [&] {
    os::sim::RequestClose(ui::Application().Handle());
    wasRunning = c_->Running();
    terminatedInside = ui::Application().Terminated();
  };
  ASSERT_NO_FATAL_FAILURE(StartAndConfirm());
  EXPECT_TRUE(wasRunning) << "the run goes on until it sees the cancel";
  EXPECT_FALSE(terminatedInside) << "nothing closes under the run";
  EXPECT_TRUE(messages_.empty()) << "a cancelled run shows nothing";
  EXPECT_FALSE(c_->Running());
  EXPECT_TRUE(ui::Application().Terminated()) << "the program closes once the run has returned";
}

TEST_F(RunMends, SuspendDuringTheRunCancelsItAndLetsTheDisksGoAfterwards) {
  bool pagesKept = false;
  onFirstWrite_ = [&] {
    os::sim::BroadcastPower(os::kPbtApmSuspend);
    pagesKept = c_->activePage == c_->pageCopy && c_->workArea->plannedRow->Visible();
  };
  ASSERT_NO_FATAL_FAILURE(StartAndConfirm());
  EXPECT_TRUE(pagesKept) << "the disks stay while the run holds them";
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(c_->Running());
  EXPECT_FALSE(ui::Application().Terminated());
  EXPECT_EQ(c_->activePage, nullptr) << "after the run the suspend lets the disks go";
  EXPECT_EQ(c_->devices->DockList()->masterDevice, nullptr);
  EXPECT_FALSE(c_->workArea->plannedRow->Visible());
}

TEST_F(RunMends, StartConfirmedAfterTheSourceRowChangedIsAbandonedAndPlannedAgain) {
  c_->StartCommand();
  ASSERT_TRUE(c_->confirmDialog->Visible());
  ASSERT_TRUE(c_->workArea->plannedRow->Visible());
  // A re-read while the confirmation was open found the source one sector shorter.
  c_->workArea->sourceRow->list.layout.totalSectors -= 1;
  c_->confirmDialog->OnFirstButton();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(Narrow(messages_[0]), "Initialization failed !");
  EXPECT_EQ(writes_, 0) << "nothing reaches the destination";
  EXPECT_FALSE(c_->Running());
  EXPECT_EQ(c_->activePage, c_->pageDiskToDisk);
  EXPECT_FALSE(c_->workArea->plannedRow->Visible()) << "the stale plan is gone";
  EXPECT_TRUE(c_->workArea->destinationRow->Visible());
  EXPECT_TRUE(c_->mainForm->Enabled());
  // Start plans again from the row as it now is, and the confirmation opens on that plan.
  c_->StartCommand();
  EXPECT_TRUE(c_->confirmDialog->Visible());
  EXPECT_TRUE(c_->plannedFrom == c_->workArea->sourceRow->list.layout);
  c_->confirmDialog->OnSecondButton();
}
}  // namespace

namespace {
using namespace apptest;

struct Leaving {
  const char* box;  // the box the user leaves from
  bool byClose;     // WM_CLOSE, else the tray's Exit
  bool askCancel;   // Cancel clicked at the run's first write
};

class RunMendsLeaving : public RunMends, public ::testing::WithParamInterface<Leaving> {};

// Exit from the tray or WM_CLOSE while a box of the run waits for its answer: the box
// goes unanswered, nothing more is shown, and the program ends once the run has returned.
TEST_P(RunMendsLeaving, TheOpenBoxClosesAndTheProgramEnds) {
  const Leaving& k = GetParam();
  clMainPageList* controller = c_;
  bool left = false;
  os::sim::SetIdleHook([&, controller] {
    TFormMsgDialog* d = MessageDialog();
    if (!d || !d->Visible() || !d->IsModal() || left) return;
    messages_.push_back(d->messageLabel->Caption());
    left = true;
    if (k.byClose)
      os::sim::RequestClose(ui::Application().Handle());
    else
      controller->ExitProgram();
  });
  if (k.askCancel) onFirstWrite_ = [controller] { controller->CancelCommand(); };
  ASSERT_NO_FATAL_FAILURE(StartAndConfirm());
  ASSERT_EQ(messages_.size(), 1u) << "nothing is shown after the box left unanswered";
  EXPECT_EQ(Narrow(messages_[0]), k.box);
  EXPECT_FALSE(MessageDialog()->Visible());
  EXPECT_FALSE(c_->Running());
  EXPECT_TRUE(ui::Application().Terminated());
}

INSTANTIATE_TEST_SUITE_P(Boxes, RunMendsLeaving,
                         ::testing::Values(Leaving{"Clone complete !", false, false},
                                           Leaving{"Clone complete !", true, false},
                                           Leaving{"Do you want to cancel clone ?", false, true},
                                           Leaving{"Do you want to cancel clone ?", true, true}));
}  // namespace
