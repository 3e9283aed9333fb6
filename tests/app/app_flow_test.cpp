// The main program on the simulated machine and screen: started with no dock, a dock
// plugged in with a FAT source in bay A and a blank disk in bay B, and a clone clicked
// through to its end message, the destination judged by the system's FAT checker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/kestovar_program.h"
#include "app/row_layout.h"
#include "os/sim/sim_gui.h"
#include "os/sim/sim_tray.h"
#include "resources/pictures/picture_ids.h"
#include "tests/app/app_rig.h"
#include "tests/support/partition_dump.h"
#include "ui/forms/application.h"
#include "ui/dialogs/message_functions.h"

namespace {
using namespace apptest;

TEST_F(AppFlow, StartsIntoTheTrayOnTheNoDiskPage) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_TRUE(c_->initialised);
  EXPECT_EQ(c_->activePage, c_->pageNoDisk);
  EXPECT_FALSE(program_.mainForm->Visible()) << "the window hides into the tray at once";
  const auto icons = os::sim::TrayIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].tip, u"Kestovar");
  EXPECT_EQ(icons[0].callbackMessage, os::kWmUser + 1);
  EXPECT_EQ(os::sim::IconResourceId(icons[0].icon), pic::kStateIconIdle);
  // A double click on the icon brings the window back.
  os::SendWindowMessage(icons[0].window, icons[0].callbackMessage, 0, 0x0203);
  EXPECT_TRUE(program_.mainForm->Visible());
  // A second instance finds the first one.
  EXPECT_TRUE(BringRunningInstanceForward());
}

TEST_F(AppFlow, ADockShowsBothDisksAndClonesToCompletion) {
  if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "fsck.fat", "mmd", "mcopy", "mtype", "truncate", "dd"}))
    GTEST_SKIP() << "sfdisk, mkfs.fat, fsck.fat, mtools or truncate missing";
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(PlugSampleDock());
  ASSERT_EQ(c_->activePage, c_->pageDiskToDisk);
  EXPECT_EQ(os::sim::IconResourceId(os::sim::TrayIcons().at(0).icon), pic::kStateIconReady);
  TclListItemDisk* source = c_->workArea->sourceRow;
  TclListItemDisk* destination = c_->workArea->destinationRow;
  ASSERT_TRUE(source->Visible() && destination->Visible());
  EXPECT_EQ(Narrow(source->diskLabel->Caption()), "Disk 2");
  EXPECT_EQ(Narrow(source->styleLabel->Caption()), "MBR");
  EXPECT_EQ(Narrow(destination->diskLabel->Caption()), "Disk 3");
  ASSERT_EQ(source->cells.size(), 1u);
  EXPECT_NE(Narrow(source->cells[0]->text->Caption()).find("FAT16"), std::string::npos);
  // One scale for both rows: the destination is larger, so its row is wider.
  EXPECT_GT(destination->Width(), source->Width());
  EXPECT_EQ(source->cells[0]->GetLeft(), source->Left() + kRowLabelColumn + 2);

  c_->ShowMainWindow();
  ASSERT_TRUE(c_->pageDiskToDisk->startButton->GetEnabled());
  Click(*program_.mainForm, c_->pageDiskToDisk->startButton);
  ASSERT_TRUE(c_->confirmDialog->Visible()) << "Start opens the confirmation";
  EXPECT_TRUE(c_->workArea->plannedRow->Visible());
  EXPECT_FALSE(destination->Visible());
  AnswerMessages();
  os::SetForegroundWindow(c_->confirmDialog->Handle());
  os::sim::PressKey(os::kVkReturn);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(Narrow(messages_[0]), "Clone complete !");
  EXPECT_FALSE(c_->Running());
  EXPECT_EQ(c_->activePage, c_->pageDiskToDisk) << "the page that fits the dock again";
  EXPECT_EQ(c_->devices->RefreshTimer()->Interval(), 100u);

  program_.Stop();
  glue.reset();
  const auto want = kvtest::DumpPartitionTable(SourcePath());
  const auto got = kvtest::DumpPartitionTable(DestinationPath());
  EXPECT_EQ(got.partitions, want.partitions);
  const std::string volume = (tools_.path() / "volume.img").string();
  Tool("dd if='" + DestinationPath() + "' of='" + volume + "' bs=512 skip=2048 count=30720 status=none");
  int status = -1;
  const std::string report = Tool("fsck.fat -n '" + volume + "'", &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(Tool("MTOOLS_SKIP_CHECK=1 mtype -i '" + volume + "' ::/DOCS/DEEP/AGAIN.TXT"), "the source bay\n");
}

TEST_F(AppFlow, ExitDuringTheRunCancelsItAndClosesAfterwards) {
  if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "mmd", "mcopy", "truncate", "dd"}))
    GTEST_SKIP() << "sfdisk, mkfs.fat, mtools or truncate missing";
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(PlugSampleDock());
  ASSERT_EQ(c_->activePage, c_->pageDiskToDisk);
  // Exit arrives from the tray menu while the clone writes its first sectors.
  bool exited = false;
  clMainPageList* controller = c_;
  dock_.bays[1]->transferHandler = nullptr;
  os::sim::SimDisk* bayB = dock_.bays[1];
  clImageDisk* image = bayB->image.get();
  bayB->transferHandler = [&, controller, image](bool write, std::uint64_t offset, void* buffer, std::uint32_t count,
                                                 std::uint32_t& error) {
    if (write && !exited && controller->Running()) {
      exited = true;
      controller->ExitProgram();
    }
    const std::uint64_t lba = offset / 512;
    const auto low = static_cast<std::uint32_t>(lba), high = static_cast<std::uint32_t>(lba >> 32);
    return write ? image->WriteSectors(low, high, buffer, count / 512) : image->ReadSectors(low, high, buffer, count / 512);
  };
  AnswerMessages();
  c_->StartCommand();
  ASSERT_TRUE(c_->confirmDialog->Visible());
  c_->confirmDialog->OnFirstButton();
  EXPECT_TRUE(exited);
  EXPECT_TRUE(messages_.empty()) << "a cancelled run shows nothing";
  EXPECT_FALSE(c_->Running());
  EXPECT_TRUE(ui::Application().Terminated()) << "the program closes once the run has returned";
}

// The widths of the cells: a table of rows on their common scale.
struct LayoutCase {
  std::uint64_t total;
  std::vector<std::uint64_t> cells;
  int available;
  std::vector<int> widths;
  bool spread;
};

TEST(RowLayout, CellsFollowTheirSizesWithASmallestWidth) {
  constexpr std::uint64_t kMB = 1000 * 1000, kTB = 1000 * 1000 * kMB;
  const LayoutCase cases[] = {
      // 100 MB next to a large partition on a 2 TB disk: 32 pixels (28 shown) and the rest,
      // less the pixel the single-precision scale rounds away.
      {2 * kTB, {100 * kMB, 2 * kTB - 100 * kMB}, 550, {28, 445}, false},
      // Two halves.
      {1000, {500, 500}, 468, {196, 196}, false},
  };
  for (const LayoutCase& c : cases) {
    const float s = RowScale(c.total, c.cells, c.available);
    const CellPlacement p = PlaceCells(c.cells, s, c.available);
    EXPECT_EQ(p.widths, c.widths);
    EXPECT_EQ(p.spread, c.spread);
  }
  // A destination twice the source's size: the source's row is half as wide.
  const float source = RowScale(1000, {1000}, 468), destination = RowScale(2000, {2000}, 468);
  const float common = CommonScale(source, destination);
  EXPECT_EQ(PlaceCells({1000}, common, 468).widths[0], 196);
  EXPECT_EQ(PlaceCells({2000}, common, 468).widths[0], 396);
  // Cells that cannot fit are spread evenly.
  const CellPlacement spread = PlaceCells(std::vector<std::uint64_t>(20, 1), 0.0f, 300);
  EXPECT_TRUE(spread.spread);
  EXPECT_EQ(spread.widths[0], (300 - 64) / 20 - 4);
}
}  // namespace
