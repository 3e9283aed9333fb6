// The clone plan against disks the system's own tools made: read into segments, planned
// onto a larger blank disk, written, and read back by those tools.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/clone_setup.h"
#include "engine/plan/clone_plan.h"
#include "engine/volume/volume_kind.h"
#include "os/sim/devices/image_disk.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {
// The tools print this back as the label id 0x7e57ab1e, which shows that the signature on the
// written MBR is the one the caller passed to WriteDiskLayout.
constexpr std::uint32_t kSignature = 0x7E57AB1E;

// Shares one directory of source images across the suite through disks_ and made_, while each test
// gets its own dir_ for the destination. A test calls ReadSource first, because CloneOnto plans
// from the source_ and sourceList_ it fills, and then lets the tools read Destination().
class ClonePlanFromTools : public ::testing::Test {
protected:
  // The tools take a while per image, so the suite makes them once.
  static void SetUpTestSuite() {
    // Returning here leaves disks_ null, and SetUp takes that as the sign to skip.
    if (!kvtest::HaveTools({"sfdisk", "sgdisk", "mkfs.fat", "truncate"})) return;
    disks_ = new kvtest::TempDir;
    const std::string script = (kvtest::SourceDir() / "tests/fixtures/make_plan_disks.sh").string();
    // Just the script's success is kept here; SetUp turns a false into a failure of the test about
    // to run.
    made_ = kvtest::Run("bash '" + script + "' '" + disks_->path().string() + "' mbr mbr_hole mbr_dyn gpt fat") == 0;
  }
  static void TearDownTestSuite() {
    // When the tools were absent the pointer is null, and deleting null does nothing.
    delete disks_;
    disks_ = nullptr;
  }
  void SetUp() override {
    // A skip or a fatal failure in SetUp keeps googletest from running the test body, so the
    // bodies can use disks_ without checking it.
    if (!disks_) GTEST_SKIP() << "sfdisk, sgdisk, mkfs.fat or truncate missing";
    ASSERT_TRUE(made_) << "make_plan_disks.sh failed";
  }

  // Dereferences disks_, so it may be called only once SetUp has passed.
  static std::string Path(const std::string& name) { return (disks_->path() / (name + ".img")).string(); }
  std::string Destination() const { return (dir_ / "destination.img").string(); }

  // The source read as a disk row reads it.
  void ReadSource(const std::string& name) {
    // Opened read-only as disk 1, since the image is shared by the suite and a write would leak
    // into later tests. A second call replaces the source, which the tests looping over several
    // images rely on.
    source_ = clImageDisk::Open(Path(name), 512, 1, /*readOnly=*/true);
    ASSERT_TRUE(source_);
    ASSERT_TRUE(sourceList_.Refresh(*source_));
  }
  // A blank destination of `sectors`, planned from the source and written.
  void CloneOnto(std::uint64_t sectors, const std::optional<DiskGuid>& guid = std::nullopt, bool create = true) {
    // Passing create as false keeps an image the test has prepared itself, such as one that
    // already carries a GPT.
    if (create) {
      ASSERT_TRUE(clImageDisk::Create(Destination(), 512, sectors, 2));
    }
    auto destination = clImageDisk::Open(Destination(), 512, 2);
    ASSERT_TRUE(destination);
    ASSERT_EQ(SetUpClone(*source_, *destination, sourceList_, planned_).status, CloneSetupStatus::kPlanned);
    // The plan must describe the destination's full size, not the size carried over from the
    // source.
    ASSERT_EQ(planned_.layout.totalSectors, sectors);
    ASSERT_TRUE(WriteDiskLayout(*destination, planned_.layout, kSignature, guid));
    // The tools open the same file by its path next, so the device is closed before they run.
    destination->CloseDevice();
  }
  // The sbin directories are often not on an ordinary user's PATH, yet sgdisk and sfdisk tend to
  // live there. The assignment holds for this one command.
  static std::string Tool(const std::string& command) {
    return kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command);
  }
  // Returns an empty string when sgdisk prints no identifier line, so a comparison with a real
  // GUID then fails instead of passing by chance.
  static std::string DiskGuidOf(const std::string& path) {
    std::smatch m;
    // The match holds iterators into this string, so the output needs a named variable that
    // outlives the use of m.
    const std::string text = Tool("sgdisk -p '" + path + "'");
    static const std::regex guid(R"(Disk identifier \(GUID\): (\S+))");
    return std::regex_search(text, m, guid) ? m[1].str() : "";
  }

  kvtest::TempDir dir_;
  std::unique_ptr<clImageDisk> source_;
  clPartitionEntryList sourceList_, planned_;
  // A pointer rather than an object, so that the directory is made only when the tools exist and
  // goes away at suite teardown.
  static inline kvtest::TempDir* disks_ = nullptr;
  static inline bool made_ = false;
};

// The fields of a Segment that the expected tables spell out; the defaulted comparison checks all
// four.
struct Part {
  EntryKind kind;
  std::uint32_t index;
  std::uint64_t start, length;
  bool operator==(const Part&) const = default;
};
// Googletest picks this up to print the parts when two lists differ.
std::ostream& operator<<(std::ostream& os, const Part& p) {
  const std::int64_t index = p.index == kNoPartitionIndex ? -1 : p.index;
  return os << "{kind " << int(p.kind) << ", index " << index << ", " << p.start << "+" << p.length << "}";
}
// EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value; whatever
// segments were built are still returned for the comparison.
std::vector<Part> SegmentsOf(const DiskLayout& layout) {
  std::vector<Segment> segments;
  EXPECT_TRUE(BuildSegments(layout, segments));
  std::vector<Part> out;
  for (const Segment& s : segments) out.push_back({s.entryKind, s.partitionIndex, s.start, s.length});
  return out;
}
// In the tables below the longest kGap run has 10000 sectors and the shortest kFree run 20000, so
// the tests cover both sides of that split.
constexpr auto kGap = EntryKind::SmallGap;
constexpr auto kPart = EntryKind::Partition;
constexpr auto kFree = EntryKind::Unused;
constexpr std::uint32_t kNone = kNoPartitionIndex;

TEST_F(ClonePlanFromTools, MbrWithLogicalPartitionsReadsIntoItsSegments) {
  ReadSource("mbr");
  EXPECT_EQ(sourceList_.layout.partitionStyle, kStyleMbr);
  // Each start is the previous start plus its length, from 0 up to 73728 + 57344 = 131072, so the
  // segments tile the disk without holes or overlaps. The extended partition has no segment of its
  // own.
  const std::vector<Part> want = {
      {kGap, kNone, 0, 2048},      {kPart, 0, 2048, 8192},  {kGap, kNone, 10240, 10000}, {kPart, 1, 20240, 8192},
      {kFree, kNone, 28432, 20000}, {kPart, 2, 48432, 8192}, {kGap, kNone, 56624, 720},   {kGap, kNone, 57344, 2048},
      {kPart, 3, 59392, 8192},     {kGap, kNone, 67584, 2048}, {kPart, 4, 69632, 4096},  {kFree, kNone, 73728, 57344},
  };
  EXPECT_EQ(SegmentsOf(sourceList_.layout), want);

  // And the partitions match what the tool lists: numbers 1-3 and the logicals 5 and 6.
  const auto dumped = kvtest::DumpPartitionTable(Path("mbr"));
  // Three primaries, the extended partition and two logicals make six; dropping the extended one,
  // type 5, leaves the five the plan lists.
  ASSERT_EQ(dumped.partitions.size(), 6u);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> fromTool, fromPlan;
  for (const auto& p : dumped.partitions)
    if (p.type != "5") fromTool.push_back({p.start, p.size});
  for (const auto& e : sourceList_.entries)
    if (e->entryKind == kPart) fromPlan.push_back({e->start, e->length});
  EXPECT_EQ(fromPlan, fromTool);
}

TEST_F(ClonePlanFromTools, MbrPlannedOntoALargerDiskReadsBackTheSame) {
  for (const char* name : {"mbr", "mbr_hole"}) {
    SCOPED_TRACE(name);
    ReadSource(name);
    // Twice the 131072 sectors of the mbr image, so there is room left over that the plan must not
    // hand to a partition.
    CloneOnto(2 * 131072);
    const auto source = kvtest::DumpPartitionTable(Path(name));
    const auto written = kvtest::DumpPartitionTable(Destination());
    EXPECT_EQ(written.label, "dos");
    EXPECT_EQ(written.labelId, "0x7e57ab1e");
    EXPECT_EQ(written.partitions, source.partitions);
    // The image with the empty first slot has one primary fewer, hence five instead of six.
    EXPECT_EQ(written.partitions.size(), std::string(name) == "mbr" ? 6u : 5u);
  }
}

TEST_F(ClonePlanFromTools, EmptyFirstSlotNumbersPartitionsFromTheNextOne) {
  ReadSource("mbr_hole");
  std::vector<std::pair<std::uint32_t, std::uint64_t>> indexes;
  for (const auto& e : sourceList_.entries)
    if (e->entryKind == kPart) indexes.push_back({e->partitionIndex, e->start});
  // Indexes count partitions, not table slots: the one at 20240 has index 1 in the mbr image and
  // index 0 here, where nothing precedes it.
  const std::vector<std::pair<std::uint32_t, std::uint64_t>> want = {{0, 20240}, {1, 48432}, {2, 59392}, {3, 69632}};
  EXPECT_EQ(indexes, want);
}

TEST_F(ClonePlanFromTools, GptPlannedOntoALargerDiskMovesTheBackupToItsEnd) {
  ReadSource("gpt");
  ASSERT_EQ(sourceList_.layout.partitionStyle, kStyleGpt);
  // The sectors holding the two GPT copies are not set apart: the first gap covers the primary,
  // and the free run to the disk's end covers the backup.
  const std::vector<Part> want = {{kGap, kNone, 0, 2048},
                                  {kPart, 0, 2048, 8192},
                                  {kPart, 1, 10240, 16384},
                                  {kPart, 2, 26624, 4096},
                                  {kFree, kNone, 30720, 65536 - 30720}};
  EXPECT_EQ(SegmentsOf(sourceList_.layout), want);

  constexpr std::uint64_t kSectors = 3 * 65536;
  CloneOnto(kSectors);
  const auto source = kvtest::DumpPartitionTable(Path("gpt"));
  const auto written = kvtest::DumpPartitionTable(Destination());
  EXPECT_EQ(written.label, "gpt");
  EXPECT_EQ(written.partitions, source.partitions);
  EXPECT_EQ(written.partitions.size(), 3u);
  EXPECT_EQ(DiskGuidOf(Destination()), "5EED0002-1111-2222-3333-444455556666");

  const std::string verify = Tool("sgdisk -v '" + Destination() + "'");
  EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
  const std::string info = Tool("sfdisk -d '" + Destination() + "'");
  // The backup header takes the last sector and its array the 32 before it, so on 196608 sectors
  // the last usable LBA is 196607 - 32 - 1 = 196574, which is kSectors - 34.
  EXPECT_NE(info.find("last-lba: " + std::to_string(kSectors - 34)), std::string::npos) << info;

  const auto image = kvtest::ReadFileBytes(Destination());
  // Fatal, because the next line steps back from the end of the bytes and needs a full image.
  ASSERT_EQ(image.size(), kSectors * 512);
  EXPECT_EQ(std::string(image.end() - 512, image.end() - 504), "EFI PART") << "backup header in the last sector";
}

TEST_F(ClonePlanFromTools, GptDestinationKeepsItsOwnDiskGuid) {
  ReadSource("gpt");
  constexpr std::uint64_t kSectors = 2 * 65536;
  ASSERT_TRUE(clImageDisk::Create(Destination(), 512, kSectors, 2));
  Tool("sgdisk -o -U 0DE57000-AAAA-BBBB-CCCC-DDDDEEEEFFFF '" + Destination() + "'");
  // Checks the premise: unless sgdisk really set this GUID, the final comparison would prove
  // nothing.
  ASSERT_EQ(DiskGuidOf(Destination()), "0DE57000-AAAA-BBBB-CCCC-DDDDEEEEFFFF");
  DiskGuid guid{};
  {
    // The inner scope ends this handle before CloneOnto opens the same image again.
    auto destination = clImageDisk::Open(Destination(), 512, 2);
    ASSERT_TRUE(destination);
    ASSERT_TRUE(ReadGptDiskGuid(*destination, guid));
  }
  CloneOnto(kSectors, guid, /*create=*/false);
  EXPECT_EQ(DiskGuidOf(Destination()), "0DE57000-AAAA-BBBB-CCCC-DDDDEEEEFFFF");
  EXPECT_EQ(kvtest::DumpPartitionTable(Destination()).partitions, kvtest::DumpPartitionTable(Path("gpt")).partitions);
  const std::string verify = Tool("sgdisk -v '" + Destination() + "'");
  EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
}

TEST_F(ClonePlanFromTools, TablelessFatVolumeGetsAnMbrPartitionAtSector63) {
  ReadSource("fat");
  ASSERT_EQ(sourceList_.layout.partitionStyle, kStyleNone);
  const std::vector<Part> want = {{kPart, 0, 0, 81920}};
  EXPECT_EQ(SegmentsOf(sourceList_.layout), want);
  ASSERT_EQ(sourceList_.entries.size(), 1u);
  EXPECT_EQ(sourceList_.entries[0]->fsKind, FS_FAT16);

  // Two sizes, one with room and one without. From sector 63 the volume's 81920 sectors fit on
  // 200000, but a destination of 81920 has just 81920 - 63 = 81857 left, so the partition is cut
  // to that.
  for (std::uint64_t sectors : {200000u, 81920u}) {
    SCOPED_TRACE(sectors);
    CloneOnto(sectors);
    const auto written = kvtest::DumpPartitionTable(Destination());
    EXPECT_EQ(written.label, "dos");
    ASSERT_EQ(written.partitions.size(), 1u);
    EXPECT_EQ(written.partitions[0].start, 63u);
    EXPECT_EQ(written.partitions[0].size, sectors == 81920 ? 81920u - 63 : 81920u);
    EXPECT_EQ(written.partitions[0].type, "6");
  }
}

TEST_F(ClonePlanFromTools, TablelessExFatVolumeGetsTheExFatType) {
  // Checked here and not in the suite setup, so that a system without mkfs.exfat skips this test
  // alone.
  if (!kvtest::HaveTools({"mkfs.exfat"})) GTEST_SKIP() << "mkfs.exfat missing";
  const std::string script = (kvtest::SourceDir() / "tests/fixtures/make_plan_disks.sh").string();
  ASSERT_EQ(kvtest::Run("bash '" + script + "' '" + disks_->path().string() + "' exfat"), 0);
  ReadSource("exfat");
  ASSERT_EQ(sourceList_.layout.partitionStyle, kStyleNone);
  EXPECT_EQ(sourceList_.entries[0]->fsKind, FS_EXFAT);
  CloneOnto(100000);
  const auto written = kvtest::DumpPartitionTable(Destination());
  ASSERT_EQ(written.partitions.size(), 1u);
  EXPECT_EQ(written.partitions[0].start, 63u);
  // The volume keeps its full length, as 63 + 65536 = 65599 lies well within 100000 sectors.
  EXPECT_EQ(written.partitions[0].size, 65536u);
  // An MBR marks exFAT with type 7, the same as NTFS.
  EXPECT_EQ(written.partitions[0].type, "7");
}

TEST_F(ClonePlanFromTools, DynamicDiskPartitionCannotBeCloned) {
  ReadSource("mbr_dyn");
  ASSERT_TRUE(clImageDisk::Create(Destination(), 512, 4 * 131072, 2));
  auto destination = clImageDisk::Open(Destination(), 512, 2);
  ASSERT_TRUE(destination);
  EXPECT_FALSE(CanClone(sourceList_, *destination));
  // The destination stays the same while the source changes, so the refusal above cannot come from
  // the destination's size.
  ReadSource("mbr");
  EXPECT_TRUE(CanClone(sourceList_, *destination)) << "the same table without it can";
}

}  // namespace
