// The fitted layout: rebuilt volumes take their share of the destination, other
// partitions keep their length, starts on 1 MiB, tables that read back as planned.
#include "engine/plan/fit_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk/gpt_table.h"
#include "engine/fat/fat_geometry.h"
#include "engine/fat/fat_size_range.h"
#include "engine/plan/partition_entry_list.h"
#include "disk/drive_layout_records.h"
#include "tests/engine/plan/layout_writers.h"

namespace {
using kvtest::GptImage;
using kvtest::MemoryDisk;
using kvtest::PutRecord;

constexpr std::uint64_t kMiB = 2048;  // sectors of 512 bytes

// One source partition: where it is, whether it is rebuilt, and how much of it is used.
struct Part {
  std::uint64_t start, length;
  bool rebuilt;
  double used = 0;         // of its length, what the volume needs at least
  std::uint8_t type = 0x0C;  // MBR type byte
  bool logical = false;
};

enum class Style { kMbr, kGpt };

// Writes the source's table onto a memory disk with the writers of the plan tests and
// reads it back as the clone reads a source.
DiskLayout SourceLayout(Style style, std::uint64_t total, const std::vector<Part>& parts) {
  MemoryDisk disk(total);
  if (style == Style::kGpt) {
    GptImage g;
    g.totalSectors = total;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
    for (const Part& p : parts) extents.push_back({p.start, p.start + p.length - 1});
    g.Lay(extents);
    g.Store(disk);
    return ReadDiskLayout(disk);
  }
  std::vector<kvtest::Slot> primary;
  std::vector<const Part*> logicals;
  for (const Part& p : parts) {
    if (p.logical) logicals.push_back(&p);
    else primary.push_back({0, p.type, static_cast<std::uint32_t>(p.start), static_cast<std::uint32_t>(p.length)});
  }
  if (!logicals.empty()) {
    // Each record one MiB before its logical partition, as the partitioning tools place them.
    const std::uint64_t base = logicals.front()->start - kMiB;
    const std::uint64_t end = logicals.back()->start + logicals.back()->length;
    primary.push_back({0, 0x0F, static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(end - base)});
    for (std::size_t i = 0; i < logicals.size(); ++i) {
      const std::uint64_t record = logicals[i]->start - kMiB;
      std::vector<kvtest::Slot> slots{{0, logicals[i]->type, static_cast<std::uint32_t>(kMiB),
                                       static_cast<std::uint32_t>(logicals[i]->length)}};
      if (i + 1 < logicals.size()) {
        const std::uint64_t next = logicals[i + 1]->start - kMiB;
        slots.push_back({0, 0x05, static_cast<std::uint32_t>(next - base),
                         static_cast<std::uint32_t>(logicals[i + 1]->start + logicals[i + 1]->length - next)});
      }
      PutRecord(disk, record, slots);
    }
  }
  primary.resize(4);
  PutRecord(disk, 0, primary);
  return ReadDiskLayout(disk);
}

// The partitions a layout's table gives, as the segments count them.
std::vector<PartitionEntry> PartitionsOf(const DiskLayout& layout) {
  clPartitionEntryList list;
  EXPECT_TRUE(list.Load(layout));
  std::vector<PartitionEntry> out;
  for (const auto& e : list.entries) {
    if (e->entryKind == EntryKind::Partition) out.push_back(*e);
  }
  std::sort(out.begin(), out.end(),
            [](const PartitionEntry& a, const PartitionEntry& b) { return a.partitionIndex < b.partitionIndex; });
  return out;
}

// The planned layout written as a system writes it onto a blank disk, then read back.
DiskLayout WrittenAndRead(const DiskLayout& planned) {
  MemoryDisk disk(planned.totalSectors);
  if (planned.partitionStyle == kStyleGpt) {
    EXPECT_TRUE(WriteGptTable(disk, planned.table, 512));
    PutRecord(disk, 0, {{0, 0xEE, 1, static_cast<std::uint32_t>(std::min<std::uint64_t>(planned.totalSectors - 1,
                                                                                         0xFFFFFFFF))}});
  } else {
    std::vector<std::uint8_t> sector0(512, 0);
    std::vector<clRecordImage> records;
    EXPECT_TRUE(BuildDriveLayoutRecords(0x12345678, planned.table, 512, planned.totalSectors, sector0, records));
    for (const clRecordImage& r : records) disk.Put(r.lba, r.bytes.data(), 1);
  }
  return ReadDiskLayout(disk);
}

std::vector<FitPartition> Fits(const std::vector<Part>& parts) {
  std::vector<FitPartition> out;
  // The segments number primaries before logicals, each in table order.
  std::uint32_t index = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const Part& p : parts) {
      if (p.logical != (pass == 1)) continue;
      FitPartition f;
      f.partitionIndex = index++;
      f.resized = p.rebuilt;
      f.minSectors = static_cast<std::uint64_t>(p.length * p.used);
      out.push_back(f);
    }
  }
  return out;
}

const std::vector<Part> kPrimaries = {
    {63, 200000, true, 0.3},                   // FAT32 from an old tool, not on 1 MiB
    {202752, 100000, false, 0, 0x83},          // ext4: copied sector by sector
    {303104, 300000, true, 0.3, 0x07},         // NTFS
};
const std::vector<Part> kLogicals = {
    {2048, 150000, true, 0.3, 0x07},
    {155648, 60000, true, 0.3, 0x06, true},    // FAT16 logical
    {219136, 50000, false, 0, 0x83, true},     // ext4 logical
    {272384, 200000, true, 0.3, 0x0B, true},   // FAT32 logical
};
const std::vector<Part> kGptParts = {
    {2048, 100000, true, 0.3},
    {104448, 8192, false},                     // a reserved partition of its own
    {114688, 380000, true, 0.3},
};

struct Case {
  const char* name;
  Style style;
  std::uint64_t sourceTotal;
  const std::vector<Part>* parts;
  double ratio;
  double usedInstead = 0;  // when set, every rebuilt volume needs this share of its length
  bool proportional = true;  // lengths are the plain ratio (raw partitions leave room for it)
  bool refused = false;      // the used data cannot fit
};

const Case kCases[] = {
    {"mbr x2", Style::kMbr, 700000, &kPrimaries, 2.0},
    {"mbr x1.1", Style::kMbr, 700000, &kPrimaries, 1.1},
    {"mbr x0.5 30% used", Style::kMbr, 700000, &kPrimaries, 0.5, 0, false},
    {"mbr x0.5 60% used", Style::kMbr, 700000, &kPrimaries, 0.5, 0.6, false, true},
    {"logicals x2", Style::kMbr, 500000, &kLogicals, 2.0},
    {"logicals x1.1", Style::kMbr, 500000, &kLogicals, 1.1},
    {"logicals x0.5 30% used", Style::kMbr, 500000, &kLogicals, 0.5, 0, false},
    {"gpt x2", Style::kGpt, 500000, &kGptParts, 2.0},
    {"gpt x1.1", Style::kGpt, 500000, &kGptParts, 1.1},
    {"gpt x0.5 30% used", Style::kGpt, 500000, &kGptParts, 0.5, 0, false},
    {"gpt x0.5 70% used", Style::kGpt, 500000, &kGptParts, 0.5, 0.7, false, true},
};

class FitLayoutCases : public ::testing::TestWithParam<Case> {};

TEST_P(FitLayoutCases, FitsTheDestinationOrSaysWhatWould) {
  const Case& c = GetParam();
  std::vector<Part> parts = *c.parts;
  for (Part& p : parts) {
    if (c.usedInstead != 0 && p.rebuilt) p.used = c.usedInstead;
  }
  const DiskLayout source = SourceLayout(c.style, c.sourceTotal, parts);
  ASSERT_TRUE(source.fault.empty()) << source.fault;
  const std::vector<PartitionEntry> before = PartitionsOf(source);
  ASSERT_EQ(before.size(), parts.size());
  const std::vector<FitPartition> fits = Fits(parts);
  const auto destination = static_cast<std::uint64_t>(c.sourceTotal * c.ratio);
  const FitPlan plan = PlanFitLayout(source, fits, destination);

  // Whether it must fit follows from the sizes, not from the case: the least every
  // partition needs against what the destination has.
  std::uint64_t least = 2 * kMiB;
  for (const FitPartition& f : fits) {
    least += (f.resized ? f.minSectors : before[f.partitionIndex].length) + 2 * kMiB;
  }
  ASSERT_EQ(plan.refusal, c.refused ? FitRefusal::kTooSmall : FitRefusal::kNone);
  if (c.refused) {
    EXPECT_GT(plan.neededSectors, destination);
    EXPECT_EQ(PlanFitLayout(source, fits, plan.neededSectors).refusal, FitRefusal::kNone);
    EXPECT_NE(PlanFitLayout(source, fits, plan.neededSectors - 1).refusal, FitRefusal::kNone);
    EXPECT_GT(least, destination * 0.95) << "refused though the used data fits by far";
    return;
  }
  EXPECT_LE(least, destination + 8 * kMiB) << "fitted though the used data cannot fit";
  EXPECT_EQ(plan.layout.totalSectors, destination);

  // What a system writes for the plan and reads back is the plan itself.
  const std::vector<PartitionEntry> after = PartitionsOf(WrittenAndRead(plan.layout));
  const std::vector<PartitionEntry> planned = PartitionsOf(plan.layout);
  ASSERT_EQ(after.size(), before.size());
  ASSERT_EQ(planned.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].start, planned[i].start) << i;
    EXPECT_EQ(after[i].length, planned[i].length) << i;
  }
  const std::uint64_t limit =
      c.style == Style::kGpt ? destination - 1 - GptTableArraySectors(plan.layout.table, 512) : destination;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const PartitionEntry& b = before[i];
    const PartitionEntry& a = after[i];
    const FitPartition& f = fits[i];
    SCOPED_TRACE("partition " + std::to_string(i));
    EXPECT_EQ(a.start % kMiB, 0u);
    EXPECT_LE(a.start + a.length, limit);
    EXPECT_EQ(a.typeByte, b.typeByte);
    if (!f.resized) {
      EXPECT_EQ(a.length, b.length);
      continue;
    }
    const auto scaled = static_cast<std::uint64_t>(b.length * c.ratio);
    EXPECT_GE(a.length, f.minSectors);
    EXPECT_LE(a.length, scaled);
    EXPECT_EQ(a.length % kMiB, 0u);
    if (c.proportional) EXPECT_GE(a.length + kMiB, scaled);
    // No overlap and the source's order kept.
    for (std::size_t j = 0; j < after.size(); ++j) {
      if (j == i) continue;
      const bool earlier = before[j].start < b.start;
      if (earlier) EXPECT_LE(after[j].start + after[j].length, a.start) << j;
      else EXPECT_GE(after[j].start, a.start + a.length) << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FitLayoutCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// A FAT16 volume keeps its type: grown past what its clusters can count, it takes larger
// clusters, and past what any FAT16 can span the partition stops there.
TEST(FitLayout, Fat16GrowsWithLargerClustersUpToItsTypesLimit) {
  const std::vector<Part> parts = {{2048, 204800, true, 0.3, 0x06}};  // 100 MiB
  const DiskLayout source = SourceLayout(Style::kMbr, 210000, parts);
  VolumeGeometry plan;
  plan.reservedSectors = 4;
  plan.clusterBytes = 2048;
  plan.rootDirBytes = 512 * 32;
  plan.totalSectors = 204800;
  ASSERT_TRUE(PlanFat16Geometry(plan));
  ASSERT_EQ(plan.clusterBytes, 2048u);
  FatSizeRange range;
  ASSERT_TRUE(FatPlanSizeRange(16, plan, range));
  for (const double ratio : {4.0, 64.0}) {
    std::vector<FitPartition> fits = Fits(parts);
    fits[0].maxSectors = range.maxSectors;
    const FitPlan fitted = PlanFitLayout(source, fits, static_cast<std::uint64_t>(210000 * ratio));
    ASSERT_EQ(fitted.refusal, FitRefusal::kNone) << ratio;
    const PartitionEntry grown = PartitionsOf(fitted.layout).at(0);
    EXPECT_LE(grown.length, range.maxSectors);
    if (ratio > 60) EXPECT_GT(grown.length + kMiB, range.maxSectors) << "stops at the FAT16 limit";
    else EXPECT_GE(grown.length + kMiB, static_cast<std::uint64_t>(204800 * ratio));
    VolumeGeometry g = plan;
    g.totalSectors = grown.length;
    ASSERT_TRUE(PlanFat16Geometry(g)) << ratio;
    EXPECT_GT(g.clusterBytes, 2048u);
    EXPECT_GE(FatDataClusters(g), kFat16MinClusters);
    EXPECT_LT(FatDataClusters(g), kFat32MinClusters);
  }
}

// The ends of a FAT type's size range are where its plan starts and stops working.
TEST(FatPlanSizeRange, EndsAreWhereThePlanStopsWorking) {
  struct Row {
    std::uint32_t bits;
    std::uint32_t clusterBytes, rootBytes;
    std::uint64_t at;
  };
  for (const Row& r : {Row{12, 512, 512 * 32, 8000}, Row{16, 2048, 512 * 32, 204800}, Row{32, 4096, 0, 1000000}}) {
    VolumeGeometry g;
    g.reservedSectors = r.bits == 32 ? 32 : 1;
    g.clusterBytes = r.clusterBytes;
    g.rootDirBytes = r.rootBytes;
    g.totalSectors = r.at;
    FatSizeRange range;
    ASSERT_TRUE(FatPlanSizeRange(r.bits, g, range)) << r.bits;
    const auto plans = [&](std::uint64_t sectors) {
      VolumeGeometry h = g;
      h.totalSectors = sectors;
      return r.bits == 12 ? PlanFat12Geometry(h) : r.bits == 16 ? PlanFat16Geometry(h) : PlanFat32Geometry(h);
    };
    EXPECT_TRUE(plans(range.minSectors));
    EXPECT_FALSE(plans(range.minSectors - 1));
    EXPECT_TRUE(plans(range.maxSectors));
    if (range.maxSectors < kMaxFatVolumeSectors) EXPECT_FALSE(plans(range.maxSectors + 1));
    EXPECT_LE(range.minSectors, r.at);
    EXPECT_GE(range.maxSectors, r.at);
  }
}

TEST(FitLayout, TablelessSourceHasNoFittedLayout) {
  DiskLayout source;
  source.bytesPerSector = 512;
  source.totalSectors = 100000;
  source.partitionStyle = kStyleNone;
  EXPECT_EQ(PlanFitLayout(source, {}, 200000).refusal, FitRefusal::kNoLayout);
}

}  // namespace
