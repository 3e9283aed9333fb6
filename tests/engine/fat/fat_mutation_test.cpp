// Bytes of a tool-made FAT volume's boot sector, FAT, root directory and a subdirectory
// set to a few values in turn, then cloned in memory: a clone that succeeds must give a
// destination fsck.fat finds nothing to note on (or be a sector-by-sector copy), one that
// fails must end with its result code; neither may write outside the destination
// partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <numeric>
#include <span>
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

// A source disk holding the volume image and a destination disk with a partition at
// LBA 64 of the same length, both in memory and kept from one clone to the next: the
// sweep breaks a byte of the source in place and clears the destination, rather than
// copying tens of megabytes per mutation.
struct FatMemoryRig {
  static constexpr std::uint64_t kAt = 64;
  explicit FatMemoryRig(std::vector<std::uint8_t> image)
      : source(std::move(image)), target(std::vector<std::uint8_t>((kAt * 2 + source.GetSectorCount()) * 512, 0)) {
    target.writeFirst = kAt;
    target.writeEnd = kAt + source.GetSectorCount();
  }
  std::span<const std::uint8_t> Destination() const {
    return std::span<const std::uint8_t>(target.data).subspan(kAt * 512, source.data.size());
  }
  kvtest::VectorDisk source;
  kvtest::VectorDisk target;
};

struct FatMemoryOutcome {
  std::uint32_t result = 0;
  std::uint64_t strayWrites = 0;
};

FatMemoryOutcome CloneFatInMemory(FatMemoryRig& rig, int bits) {
  std::fill(rig.target.data.begin(), rig.target.data.end(), std::uint8_t{0});
  rig.source.strayWrites = rig.target.strayWrites = 0;
  const std::uint64_t length = rig.source.GetSectorCount();
  clKestovarProcess process;
  PartitionEntry entry;
  process.source = std::make_unique<clCloneDiskDriveRead>();
  process.source->Bind(&rig.source, 0, length);
  process.source->BindSourceEntry(&entry);
  process.destination = std::make_unique<clFixedDiskDriveWrite>();
  process.destination->Bind(&rig.target, FatMemoryRig::kAt, length);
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
  out.strayWrites = rig.source.strayWrites + rig.target.strayWrites;
  return out;
}

// The bytes as an image file of their size that stores only their nonzero blocks, which
// for a packed clone is a small part of the volume.
bool WriteSparseImage(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kBlock = 4096;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::vector<std::uint8_t> zero(kBlock, 0);
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    const std::size_t n = std::min(kBlock, bytes.size() - at);
    if (std::memcmp(bytes.data() + at, zero.data(), n) == 0) continue;
    out.seekp(static_cast<std::streamoff>(at));
    out.write(reinterpret_cast<const char*>(bytes.data() + at), static_cast<std::streamsize>(n));
  }
  out.close();
  if (!out) return false;
  std::error_code ec;
  std::filesystem::resize_file(path, bytes.size(), ec);
  return !ec;
}

bool IsCloneResult(std::uint32_t r) {
  return r == CLONE_OK || r == CLONE_BAD_ARGUMENT || r == CLONE_NO_MEMORY || r == CLONE_READ_ERROR ||
         r == CLONE_WRITE_ERROR || r == CLONE_FORMAT_ERROR;
}

struct SweepCase {
  const char* name;
  int bits;
};

// One byte to break: where, and what it is for the messages.
struct Mutation {
  std::string what;
  std::uint64_t at;
  std::uint8_t value;
};

// The fields each structure's readers depend on, by offset; a byte of each is set to a
// few values rather than every byte of the structure, which would take minutes.
constexpr std::uint64_t kBootFields[] = {
    11, 12,      // bytes per sector
    13,          // sectors per cluster
    14, 15,      // reserved sectors
    16,          // FAT count
    17, 18,      // root entries (FAT12/16)
    19, 20,      // total sectors, 16 bits
    21,          // media
    22, 23,      // FAT size, 16 bits
    32, 34, 35,  // total sectors, 32 bits
    510, 511,    // signature
};
constexpr std::uint64_t kFat32BootFields[] = {
    36, 37, 38,  // FAT size, 32 bits
    44, 45,      // root cluster
    48,          // FSInfo sector
    50,          // backup boot sector
    71, 72,      // label
};
constexpr std::uint64_t kFat1216BootFields[] = {
    43, 44,  // label
};
constexpr std::uint64_t kEntryFields[] = {
    0,       // first name byte; a long-name piece's ordinal
    1,       // a name character
    11,      // attributes
    12,      // case flags; a long-name piece's type
    13,      // a long-name piece's checksum
    20, 21,  // first cluster, high half (FAT32)
    26, 27,  // first cluster, low half; zero in a long-name piece
    28, 30,  // size
};
constexpr std::uint8_t kValues[] = {0x00, 0xFF, 0x41};
constexpr std::size_t kEntriesPerDirectory = 16;
// One mutation in kSampleStep of the whole table keeps the sweep well inside a minute.
constexpr std::size_t kSampleStep = 3;

std::vector<Mutation> SweepMutations(const SweepCase& c, const kvtest::FatReport& report, std::uint64_t root,
                                     std::uint64_t subdirectory) {
  std::vector<Mutation> all;
  const auto add = [&](const std::string& what, std::uint64_t from, std::uint64_t field) {
    for (const std::uint8_t value : kValues) {
      all.push_back({what + " +" + std::to_string(field) + " = " + std::to_string(value), from + field, value});
    }
  };
  for (const std::uint64_t at : kBootFields) add("boot sector", 0, at);
  if (c.bits == 32) {
    for (const std::uint64_t at : kFat32BootFields) add("boot sector", 0, at);
  } else {
    for (const std::uint64_t at : kFat1216BootFields) add("boot sector", 0, at);
  }
  // The media entry, the clean-shutdown entry and the first chains.
  for (std::uint64_t at = 0; at < 24; ++at) add("FAT", report.fatStart, at);
  for (std::size_t entry = 0; entry < kEntriesPerDirectory; ++entry) {
    for (const std::uint64_t field : kEntryFields) {
      add("root entry " + std::to_string(entry), root + entry * 32, field);
      add("subdirectory entry " + std::to_string(entry), subdirectory + entry * 32, field);
    }
  }
  // A stride prime to the table's size visits fields, entries and values in a scattered
  // order; the first of every kSampleStep of that order are taken.
  std::vector<Mutation> sample;
  const std::size_t n = all.size();
  std::size_t stride = 7919 % n;
  while (std::gcd(stride, n) != 1) ++stride;
  for (std::size_t j = 0; j < n / kSampleStep; ++j) sample.push_back(all[(j * stride) % n]);
  return sample;
}

class FatMutationSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FatMutationSweep, EndsInACheckedCloneOrAResult) {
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
  FatMemoryRig rig(image);
  ASSERT_EQ(CloneFatInMemory(rig, c.bits).result, CLONE_OK);
  kvtest::TempDir scratch;
  const std::filesystem::path destination = scratch / "destination.img";
  std::size_t checked = 0;
  for (const Mutation& m : SweepMutations(c, report, root, subdirectory)) {
    const std::size_t i = static_cast<std::size_t>(m.at);
    ASSERT_LT(i, image.size());
    if (image[i] == m.value) continue;
    rig.source.data[i] = m.value;
    const FatMemoryOutcome out = CloneFatInMemory(rig, c.bits);
    const std::string& where = m.what;
    EXPECT_TRUE(IsCloneResult(out.result)) << where << ": " << out.result;
    EXPECT_EQ(out.strayWrites, 0u) << where;
    const std::span<const std::uint8_t> cloned = rig.Destination();
    if (out.result == CLONE_OK && !std::equal(cloned.begin(), cloned.end(), rig.source.data.begin())) {
      ASSERT_TRUE(WriteSparseImage(destination, cloned));
      std::string fsck;
      EXPECT_TRUE(kvtest::FsckClean(destination, &fsck)) << where << ": the clone succeeded but fsck.fat says\n"
                                                         << fsck;
      ++checked;
    }
    rig.source.data[i] = image[i];
  }
  // The sweep judges real clones, not only refusals.
  EXPECT_GT(checked, 20u);
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatMutationSweep,
                         ::testing::Values(SweepCase{"fat12", 12}, SweepCase{"fat16", 16},
                                           SweepCase{"fat32_512", 32}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
