// Setting a fitted clone up: each rebuilt volume measured by preparing its rebuild, the
// layout fitted to the destination or refused with a size that would do, and neither
// disk written.
#include "engine/fit_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/fat/fat_volume_builder.h"
#include "tests/engine/plan/layout_writers.h"

namespace {
using kvtest::MemoryDisk;
using kvtest::PutRecord;

constexpr std::uint32_t kFatStart = 2048;
constexpr std::uint32_t kFatSectors = 40960;  // 20 MiB of FAT16 in 2 KiB clusters
constexpr std::uint32_t kRawStart = kFatStart + kFatSectors;
constexpr std::uint32_t kRawSectors = 8192;
constexpr std::uint64_t kDiskSectors = kRawStart + kRawSectors + 2048;
constexpr std::uint64_t kUsedBytes = 6u << 20;  // 30 % of the volume in files

class FitSetupTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Only the first partition gets a file system below; the second stays without one, so it
    // stands for a volume that can only be copied at its own size.
    PutRecord(source_, 0, {{0x80, 0x06, kFatStart, kFatSectors}, {0, 0x83, kRawStart, kRawSectors}});
    kvtest::FatLayout layout;
    layout.bits = 16;
    layout.totalSectors = kFatSectors;
    layout.sectorsPerCluster = 4;
    kvtest::FatVolumeBuilder volume(source_, kFatStart, layout);
    const std::uint32_t folder = volume.MakeDirectory(0, "DATA       ");
    // Six files of 1 MiB each. The index must stay a single digit, as the short name has to be
    // exactly 11 characters.
    for (std::uint32_t i = 0; i < kUsedBytes >> 20; ++i) {
      const std::string name = "FILE" + std::to_string(i) + "   BIN";
      volume.AddFile(folder, name.c_str(), kvtest::FatVolumeBuilder::Pattern(1u << 20, static_cast<std::uint8_t>(i)));
    }
    source_.writeEnd = 0;  // the source takes no write
  }

  // An overload beside the fixture's own SetUp, which has already laid out the source. Both lists
  // are replaced first, so a test may call this repeatedly; look entries up again with Planned
  // after each call.
  FitSetup SetUp(MemoryDisk& destination) {
    sourceList_ = clPartitionEntryList();
    planned_ = clPartitionEntryList();
    return SetUpFitClone(source_, destination, sourceList_, planned_, nullptr);
  }
  // Skips entries that are not partitions, such as unused areas, so the index does not depend on
  // where these fall. Null when no partition has that index.
  const PartitionEntry* Planned(std::uint32_t index) const {
    for (const auto& e : planned_.entries) {
      if (e->entryKind == EntryKind::Partition && e->partitionIndex == index) return e.get();
    }
    return nullptr;
  }

  MemoryDisk source_{kDiskSectors, 512, 4};
  clPartitionEntryList sourceList_, planned_;
};

TEST_F(FitSetupTest, MeasuresTheRebuiltVolumeAndLeavesTheRawOne) {
  MemoryDisk destination(kDiskSectors * 2, 512, 9);
  const FitSetup fit = SetUp(destination);
  ASSERT_EQ(fit.setup.status, CloneSetupStatus::kPlanned);
  ASSERT_EQ(fit.partitions.size(), 2u);
  const FitPartition& fat = fit.partitions[0];
  EXPECT_TRUE(fat.resized);
  // At least its files, at most a fraction of the volume they sit in.
  EXPECT_GE(fat.minSectors, kUsedBytes / 512);
  // In numbers, the least size lies from 12288 sectors, the files alone, to below 20480.
  EXPECT_LT(fat.minSectors, kFatSectors / 2);
  EXPECT_GE(fat.maxSectors, kFatSectors * 2);
  EXPECT_FALSE(fit.partitions[1].resized);
  EXPECT_TRUE(source_.writes.empty());
  EXPECT_TRUE(destination.writes.empty());
  EXPECT_TRUE(destination.layoutCalls.empty());
}

TEST_F(FitSetupTest, FitsOrRefusesWithTheSizeThatWouldDo) {
  struct Row {
    const char* name;
    double ratio;
    bool planned;
  };
  // The source disk has 53248 sectors, so the rows give 106496, 26624 and 8874. Half still holds
  // the 8192 raw sectors and the files' 12288; a sixth is less than the files alone.
  for (const Row& row : {Row{"twice the size", 2.0, true}, Row{"half the size", 0.5, true},
                         Row{"a sixth of the size", 1.0 / 6, false}}) {
    SCOPED_TRACE(row.name);
    const auto sectors = static_cast<std::uint64_t>(kDiskSectors * row.ratio);
    MemoryDisk destination(sectors, 512, 9);
    const FitSetup fit = SetUp(destination);
    EXPECT_TRUE(destination.writes.empty());
    if (!row.planned) {
      ASSERT_EQ(fit.setup.status, CloneSetupStatus::kRefused);
      // The refusal must come from fitting the layout, not from the general clone checks.
      EXPECT_EQ(fit.setup.check.refusal, CloneRefusal::kNone);
      ASSERT_EQ(fit.fit.refusal, FitRefusal::kTooSmall);
      ASSERT_GT(fit.fit.neededSectors, sectors);
      // The size reported must really be enough, so the setup is run again on a disk of exactly
      // that many sectors. This replaces planned_, and the row ends here.
      MemoryDisk enough(fit.fit.neededSectors, 512, 9);
      EXPECT_EQ(SetUp(enough).setup.status, CloneSetupStatus::kPlanned);
      continue;
    }
    ASSERT_EQ(fit.setup.status, CloneSetupStatus::kPlanned);
    EXPECT_EQ(planned_.layout.diskNumber, 9u);
    EXPECT_EQ(planned_.layout.totalSectors, sectors);
    const PartitionEntry* fat = Planned(0);
    const PartitionEntry* raw = Planned(1);
    ASSERT_TRUE(fat != nullptr && raw != nullptr);
    EXPECT_EQ(raw->length, kRawSectors);
    // The FAT partition may grow or shrink at most in step with the disk: up to 81920 sectors on
    // the double one, 20480 on the half one.
    EXPECT_LE(fat->length, static_cast<std::uint64_t>(kFatSectors * row.ratio));
    EXPECT_GE(fat->length, fit.partitions[0].minSectors);
    // Growth may fall short of the full ratio by no more than 4096 sectors, so at least 77824 are
    // expected here. Without this lower bound, a partition left at its old size would pass.
    if (row.ratio > 1) EXPECT_GE(fat->length, static_cast<std::uint64_t>(kFatSectors * row.ratio) - 4096);
    // Each planned partition points at its source, whatever the unused areas between.
    ASSERT_NE(fat->linkedSource, nullptr);
    EXPECT_EQ(fat->linkedSource->start, kFatStart);
    ASSERT_NE(raw->linkedSource, nullptr);
    EXPECT_EQ(raw->linkedSource->start, kRawStart);
  }
}

}  // namespace
