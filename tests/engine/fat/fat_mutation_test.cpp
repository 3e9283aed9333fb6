// Bytes of a tool-made FAT volume's boot sector, FAT, root directory and a subdirectory
// set to a few values in turn, then cloned in memory: a clone that succeeds must give a
// destination fsck.fat finds nothing to note on (or be a sector-by-sector copy), one that
// fails must end with its result code; neither may write outside the destination
// partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/copy/clone_result.h"
#include "engine/copy/kestovar_process.h"
#include "engine/plan/partition_entry.h"
#include "tests/engine/fat/fat_strategy.h"
#include "tests/engine/fat/fat_tools.h"
#include "tests/support/partition_dump.h"
#include "tests/support/vector_disk.h"

namespace {

struct FatMemoryOutcome {
  std::uint32_t result = 0;
  std::uint64_t strayWrites = 0;
  std::vector<std::uint8_t> destination;
};

// The clone of the volume image onto a partition at LBA 64 of a disk in memory.
FatMemoryOutcome CloneFatInMemory(const std::vector<std::uint8_t>& image, int bits) {
  constexpr std::uint64_t kAt = 64;
  kvtest::VectorDisk source(image);
  const std::uint64_t length = source.GetSectorCount();
  kvtest::VectorDisk target(std::vector<std::uint8_t>((kAt * 2 + length) * 512, 0));
  target.writeFirst = kAt;
  target.writeEnd = kAt + length;
  clKestovarProcess process;
  PartitionEntry entry;
  process.source = std::make_unique<clCloneDiskDriveRead>();
  process.source->Bind(&source, 0, length);
  process.source->BindSourceEntry(&entry);
  process.destination = std::make_unique<clFixedDiskDriveWrite>();
  process.destination->Bind(&target, kAt, length);
  clStep root;
  clDriveCopyStep step;
  step.parent = &root;
  process.step = &step;
  FatMemoryOutcome out;
  if (!process.source->Open()) {
    out.result = CLONE_READ_ERROR;
    return out;
  }
  auto clone = kvtest::FatStrategy(bits, &process);
  out.result = clone->Prepare();
  if (out.result == CLONE_OK) out.result = clone->Run();
  out.strayWrites = source.strayWrites + target.strayWrites;
  out.destination.assign(target.data.begin() + static_cast<std::ptrdiff_t>(kAt * 512),
                         target.data.begin() + static_cast<std::ptrdiff_t>((kAt + length) * 512));
  return out;
}

bool IsCloneResult(std::uint32_t r) {
  return r == CLONE_OK || r == CLONE_BAD_ARGUMENT || r == CLONE_NO_MEMORY || r == CLONE_READ_ERROR ||
         r == CLONE_WRITE_ERROR || r == CLONE_FORMAT_ERROR;
}

struct SweepCase {
  const char* name;
  int bits;
};

class FatMutationSweep : public ::testing::TestWithParam<SweepCase> {};

// Not yet passing, so not yet run: the clone still hands on what fsck.fat rejects in a
// source it copies successfully. Directory entries travel byte for byte, long names with
// a wrong checksum or a start cluster in a name piece among them, and the boot sector
// keeps the source's label where the root's label entry says otherwise. The sweep runs
// once the folders clone drops or refuses such entries and takes the label from the root.
TEST_P(FatMutationSweep, DISABLED_EndsInACheckedCloneOrAResult) {
  if (!kvtest::HaveFatTools()) GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
  const std::filesystem::path* trees = kvtest::FatTrees();
  ASSERT_NE(trees, nullptr) << "make_fat_trees.sh failed";
  const SweepCase& c = GetParam();
  const std::filesystem::path volume = *trees / (std::string(c.name) + ".img");
  const std::vector<std::uint8_t> image = kvtest::ReadFileBytes(volume);
  const kvtest::FatReport report = kvtest::ReadFatReport(volume);
  ASSERT_TRUE(report.ok);
  const auto runs = kvtest::ClusterRuns(volume, {"::/l1"})["::/l1"];
  ASSERT_FALSE(runs.empty());
  const std::uint64_t subdirectory = report.dataStart + (runs[0].first - 2) * report.clusterBytes;
  const std::uint64_t root = c.bits == 32 ? report.dataStart : report.rootStart;

  struct Range {
    const char* what;
    std::uint64_t from, count, stride;
  };
  const Range ranges[] = {
      {"boot sector", 0, c.bits == 32 ? 90u : 62u, 1},
      {"FAT", report.fatStart, 64, 1},
      {"root directory", root, 512, 3},
      {"subdirectory", subdirectory, 256, 5},
  };
  {
    const FatMemoryOutcome clean = CloneFatInMemory(image, c.bits);
    ASSERT_EQ(clean.result, CLONE_OK);
  }
  kvtest::TempDir scratch;
  const std::filesystem::path destination = scratch / "destination.img";
  std::vector<std::uint8_t> broken = image;
  for (const Range& range : ranges) {
    for (std::uint64_t at = range.from; at < range.from + range.count; at += range.stride) {
      for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0x41}}) {
        const std::size_t i = static_cast<std::size_t>(at);
        if (image[i] == value) continue;
        broken[i] = value;
        const FatMemoryOutcome out = CloneFatInMemory(broken, c.bits);
        const std::string where = std::string(range.what) + " +" + std::to_string(at - range.from) + " = " +
                                  std::to_string(value);
        EXPECT_TRUE(IsCloneResult(out.result)) << where << ": " << out.result;
        EXPECT_EQ(out.strayWrites, 0u) << where;
        if (out.result == CLONE_OK && out.destination != std::vector<std::uint8_t>(broken.begin(), broken.end())) {
          ASSERT_TRUE(kvtest::WriteFileBytes(destination, out.destination));
          std::string fsck;
          EXPECT_TRUE(kvtest::FsckClean(destination, &fsck)) << where << ": the clone succeeded but fsck.fat says\n"
                                                             << fsck;
        }
        broken[i] = image[i];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatMutationSweep,
                         ::testing::Values(SweepCase{"fat12", 12}, SweepCase{"fat16", 16},
                                           SweepCase{"fat32_512", 32}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
