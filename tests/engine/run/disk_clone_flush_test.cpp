// The run's writes reach the destination's medium in an order a crash cannot turn into a
// loss: the emptied table before any data, the data before the new table, the new table
// before success. Each case makes one of the destination's flushes report a failed
// write-back (a disk pulled before its cache was written) and checks what the run
// answers and what it left.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/copy/clone_result.h"
#include "tests/engine/run/disk_clone_run_fixture.h"

namespace {

using kvtest::kRunParts;

struct FlushCase {
  const char* name;
  std::uint32_t failingFlush;  // the first flush that fails, counted from 1; 0 = none
  bool cancelled;              // the user cancels after the first partition
  std::uint32_t result;
  bool dataWritten;   // the second partition arrived
  bool tableWritten;  // the planned table is on the destination
};

class DiskCloneFlush : public kvtest::DiskRunFixture, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(DiskCloneFlush, AFailedFlushFailsTheRunAndKeepsTheOrder) {
  const FlushCase& c = GetParam();
  destination->Faults().failingFlush = c.failingFlush;
  // The pumps: after the clear, after preparing, then after each partition.
  if (c.cancelled) wait.cancelAt = 3;
  EXPECT_EQ(Run(), c.result);
  destination->Faults().failingFlush = 0;
  if (c.tableWritten) {
    EXPECT_TRUE(SameEntries(DestinationTable()));
  } else {
    EXPECT_TRUE(DestinationTable().empty()) << "a table that points at data which may not have arrived";
  }
  std::uint64_t differing = 0, old = 0;
  Compare(kRunParts[1], differing, old);
  if (c.dataWritten) {
    EXPECT_EQ(differing, 0u);
  } else {
    // Its first sector may have been invalidated while the copies were prepared.
    EXPECT_GE(old, kRunParts[1].length - 1) << "data written after a flush failed";
  }
  EXPECT_TRUE(SourceUnchanged());
}

INSTANTIATE_TEST_SUITE_P(
    Flushes, DiskCloneFlush,
    ::testing::Values(FlushCase{"AllSucceed", 0, false, 0, true, true},
                      FlushCase{"EmptiedTableNotFlushed", 1, false, kMsgWriteFailed, false, false},
                      FlushCase{"DataNotFlushed", 2, false, kMsgWriteFailed, true, false},
                      FlushCase{"NewTableNotFlushed", 3, false, kMsgWriteFailed, true, true},
                      FlushCase{"CancelledAndDataNotFlushed", 2, true, kMsgWriteFailed, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
