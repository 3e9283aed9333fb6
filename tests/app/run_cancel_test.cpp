// Cancel clicked at any point of a run, answered Yes: the run stops (past the last
// partition it completes), nothing but the question is shown, the program is back on
// the disk-to-disk page, and the destination holds the planned partition table, so what
// was copied so far is usable.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_rig.h"
#include "tests/support/partition_dump.h"

namespace {
using namespace apptest;

struct Point {
  int write;           // the write of bay B during which Cancel is clicked
  const char* ending;  // the message after the question; none when the run was cancelled
};

class RunCancel : public AppFlow, public ::testing::WithParamInterface<Point> {};

TEST_P(RunCancel, CancelAtThatWriteStopsTheRunAndWritesTheTable) {
  if (!kvtest::HaveTools({"sfdisk", "fdisk", "mkfs.fat", "mmd", "mcopy", "truncate", "dd"}))
    GTEST_SKIP() << "sfdisk, mkfs.fat, mtools or truncate missing";
  const int cancelAt = GetParam().write;
  const char* ending = GetParam().ending;
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(PlugSampleDock());
  ASSERT_EQ(c_->activePage, c_->pageDiskToDisk);
  c_->ShowMainWindow();
  clMainPageList* controller = c_;
  ui::TForm* form = program_.mainForm.get();
  os::sim::SimDisk* bayB = dock_.bays[1];
  clImageDisk* image = bayB->image.get();
  int writes = 0;
  bool clicked = false;
  bayB->transferHandler = [&, controller, form, image](bool write, std::uint64_t offset, void* buffer,
                                                      std::uint32_t count, std::uint32_t& error) {
    if (write && controller->Running() && ++writes == cancelAt) {
      clicked = true;
      Click(*form, controller->processPanel->cancelButton);
    }
    const std::uint64_t lba = offset / 512;
    const auto low = static_cast<std::uint32_t>(lba), high = static_cast<std::uint32_t>(lba >> 32);
    return write ? image->WriteSectors(low, high, buffer, count / 512) : image->ReadSectors(low, high, buffer, count / 512);
  };
  AnswerMessages();
  c_->StartCommand();
  ASSERT_TRUE(c_->confirmDialog->Visible());
  c_->confirmDialog->OnFirstButton();
  ASSERT_TRUE(clicked) << "the run made fewer than " << cancelAt << " writes";
  ASSERT_EQ(messages_.size(), ending ? 2u : 1u);
  EXPECT_EQ(Narrow(messages_[0]), "Do you want to cancel clone ?");
  if (ending) EXPECT_EQ(Narrow(messages_[1]), ending);
  EXPECT_FALSE(c_->Running());
  EXPECT_EQ(c_->activePage, c_->pageDiskToDisk);

  program_.Stop();
  glue.reset();
  const auto want = kvtest::DumpPartitionTable(SourcePath());
  const auto got = kvtest::DumpPartitionTable(DestinationPath());
  ASSERT_FALSE(want.partitions.empty());
  EXPECT_EQ(got.partitions, want.partitions);
}

// The sample's FAT partition takes nine writes, its first the boot sector and its last
// the boot sector again; then come the boot track and the table, which are not cut
// short: a Cancel there ends with the clone as complete as it is.
INSTANTIATE_TEST_SUITE_P(Points, RunCancel,
                         ::testing::Values(Point{1, nullptr}, Point{5, nullptr}, Point{9, nullptr},
                                           Point{12, "Clone complete !"}));
}  // namespace
