// The Run frame the file-system strategies share: buffer, walk, step and clean-up.
#include <gtest/gtest.h>

#include "engine/copy/clone_result.h"
#include "engine/copy/custom_drive_clone.h"
#include "tests/engine/copy/process_fixture.h"

namespace {

// Drives RunWalk of clCustomDriveClone with a Walk that notes what was prepared for it, counts 100
// sectors and returns a preset result. FreeTables counts its calls, so the tests can tell whether
// clean-up ran after success, after a read error and when the run never reached Walk.
class WalkingClone : public clCustomDriveClone {
public:
  using clCustomDriveClone::clCustomDriveClone;
  std::uint32_t Run() override { return RunWalk(); }
  std::uint32_t Walk() override {
    hadBuffer = process->bufferBytes >= kCopyChunkBytes;
    process->source->pathBuffer = u"E:\\DIR\\";
    CountRead(process->step, 100);
    return result;
  }
  void FreeTables() override { ++freed; }
  std::uint32_t result = CLONE_OK;
  bool hadBuffer = false;
  int freed = 0;
};

TEST(CloneRunFrame, WalksWithABufferAndCleansUpWhateverTheOutcome) {
  kvtest::ProcessOnMemoryDisks disks;
  // The announced total is deliberately larger than the 100 that Walk counts, so that its
  // correction on success can be seen.
  AddReadTotal(&disks.step, 1000);
  WalkingClone clone(&disks.process);
  ASSERT_EQ(clone.Run(), CLONE_OK);
  EXPECT_TRUE(clone.hadBuffer);
  EXPECT_EQ(clone.freed, 1);
  EXPECT_TRUE(disks.process.source->pathBuffer.empty());
  EXPECT_FALSE(disks.process.buffer);
  EXPECT_EQ(disks.step.readTotal, 100u);  // finished: the totals became what was moved
  EXPECT_EQ(disks.root.readTotal, 100u);

  clone.result = CLONE_READ_ERROR;
  AddReadTotal(&disks.step, 1000);
  EXPECT_EQ(clone.Run(), CLONE_READ_ERROR);
  EXPECT_EQ(clone.freed, 2);
  EXPECT_FALSE(disks.process.buffer);
  // The 100 left by the first run plus the 1000 added above: a failed run leaves the total
  // uncorrected.
  EXPECT_EQ(disks.step.readTotal, 1100u);  // not finished
}

TEST(CloneRunFrame, MissingObjectsOrMemory) {
  WalkingClone none;
  EXPECT_EQ(none.Run(), CLONE_BAD_ARGUMENT);
  kvtest::ProcessOnMemoryDisks disks;
  WalkingClone clone(&disks.process);
  disks.process.source->geometry.fatBytes = 0x80000000u;  // no buffer can hold that
  EXPECT_EQ(clone.Run(), CLONE_NO_MEMORY);
  // Without a buffer the run ends before there are tables to free.
  EXPECT_EQ(clone.freed, 0);
  disks.process.destination.reset();
  // The impossible size is still set, so this result also shows that missing objects are checked
  // before the buffer is requested.
  EXPECT_EQ(clone.Run(), CLONE_BAD_ARGUMENT);
}

}  // namespace
