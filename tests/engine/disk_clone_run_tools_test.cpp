// Whole disks made by the system's tools, cloned by the run and by the kestovar-clone
// program, and read back by those tools: the same table, a FAT volume that checks clean,
// every other partition byte for byte, a GPT destination keeping its own disk GUID, and a
// source left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/clone_plan.h"
#include "engine/disk_clone_run.h"
#include "os/sim/image_disk_set.h"
#include "tests/engine/boot_area_fixture.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {

// Number, first sector and sector count of one partition, as read from a parts.txt line. Start and
// size are in 512-byte sectors, so the tests multiply both by 512 to get byte offsets.
struct ToolPart {
  int number;
  std::uint64_t start, size;
};

// status is the command's exit code (RunCapture gives the wait status).
std::string Tool(const std::string& command, int* status = nullptr) {
  // The sbin directories are appended because sfdisk, sgdisk and the mkfs tools often live there
  // and an ordinary user's PATH may leave them out.
  std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, status);
  // An exit code sits in the second byte of a wait status, so 512 becomes 2. Zero and negative
  // values pass through as they are.
  if (status != nullptr && *status > 0) *status = (*status >> 8) & 0xFF;
  return out;
}

class CloneRunFromTools : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Returning here leaves disks_ null, which SetUp reads as missing tools and turns into a skip.
    // A script that fails leaves made_ false instead, which SetUp reports as a failure.
    if (!kvtest::HaveTools({"sfdisk", "sgdisk", "mkfs.fat", "fsck.fat", "mmd", "mcopy", "truncate", "dd"})) return;
    disks_ = new kvtest::TempDir;
    const auto dir = disks_->path().string();
    // The second script runs only if the first one exits with 0, so made_ is true only when both
    // sets of disks are complete.
    made_ = kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_clone_disks.sh").string() + "' '" +
                        dir + "'") == 0 &&
            kvtest::Run("bash '" + (kvtest::SourceDir() / "tests/fixtures/make_plan_disks.sh").string() + "' '" +
                        dir + "' gpt") == 0;
  }
  static void TearDownTestSuite() {
    delete disks_;
    // Cleared after the delete so that no later SetUp can take the removed directory for a usable
    // one.
    disks_ = nullptr;
  }
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    // This check has to precede the assertion: without the tools made_ is false as well, and the
    // test would fail instead of being skipped.
    if (!disks_) GTEST_SKIP() << "sfdisk, sgdisk, mkfs.fat, fsck.fat, mtools or truncate missing";
    ASSERT_TRUE(made_) << "make_clone_disks.sh or make_plan_disks.sh failed";
  }

  static std::string SourcePath(const std::string& name) { return (disks_->path() / name).string(); }
  std::string Destination() const { return (dir_ / "destination.img").string(); }

  // Reads number, start and size until a line no longer parses. An empty file gives an empty list,
  // so callers that index into the result assert its size first.
  static std::vector<ToolPart> Parts() {
    const auto bytes = kvtest::ReadFileBytes(disks_->path() / "parts.txt");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<ToolPart> parts;
    ToolPart p{};
    while (in >> p.number >> p.start >> p.size) parts.push_back(p);
    return parts;
  }

  // The source opened read-only, planned onto a blank destination of `sectors` (unless
  // it exists already) and cloned; the run's message number.
  std::uint32_t Clone(const std::string& sourceName, std::uint64_t sectors, std::vector<clLbaRange> bad = {}) {
    kvtest::LoaderResources loader;
    clImageDiskSet set;
    clImageDisk* source = set.Add(clImageDisk::Open(SourcePath(sourceName), 512, 0, /*readOnly=*/true));
    // A destination that already exists is kept with its content and its size, and `sectors` is
    // then ignored. The GPT test depends on this to clone onto a disk that already has a GUID.
    if (!std::filesystem::exists(Destination())) clImageDisk::Create(Destination(), 512, sectors, 1);
    clImageDisk* destination = set.Add(clImageDisk::Open(Destination(), 512, 1));
    EXPECT_TRUE(source && destination);
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // above and ~0u is returned, which no caller takes for the 0 of a successful run.
    if (!source || !destination) return ~0u;
    // Set before the layout is read, so the bad sectors are in force for reading the table and
    // identifying the volumes as well as for the copy.
    source->Faults().unreadable = bad;
    EXPECT_TRUE(sourceList_.Load(ReadDiskLayout(*source)));
    sourceList_.IdentifyAll(*source);
    // The run finds its destination by this number, so it must match the number the destination
    // image was opened with. Number, sector size and sector count are filled in before LoadPlan,
    // which gets the planned list along with the source's.
    planned_.layout.diskNumber = 1;
    planned_.layout.bytesPerSector = 512;
    planned_.layout.totalSectors = destination->GetSectorCount();
    EXPECT_TRUE(CanClone(sourceList_, *destination));
    EXPECT_TRUE(LoadPlan(planned_, sourceList_));
    clDiskCloneRun run(set, sourceList_, planned_);
    clStep overall;
    // Stays false: these runs are never cancelled from here. Cancelling is tested through the
    // program and its interrupt handling.
    bool cancel = false;
    return run.RunDiskClone(&overall, &cancel);
  }

  // The file is fed through standard input so that its name stays out of the output. Two results
  // are then equal exactly when the contents hash the same, whatever the paths.
  static std::string Hash(const std::string& path) { return Tool("sha256sum < '" + path + "'"); }

  kvtest::TempDir dir_;
  // Members and not locals of Clone, so that a test can look at the source entries' bad-sector
  // flags after the run has returned.
  clPartitionEntryList sourceList_, planned_;
  static inline kvtest::TempDir* disks_ = nullptr;
  static inline bool made_ = false;
};

TEST_F(CloneRunFromTools, WholeMbrDiskOntoALargerOne) {
  const std::string source = SourcePath("source.img");
  const std::string before = Hash(source);
  // 3 * 65536 sectors of 512 bytes are 96 MiB.
  ASSERT_EQ(Clone("source.img", 3 * 65536), 0u);
  EXPECT_EQ(Hash(source), before) << "the source is never written";

  const auto want = kvtest::DumpPartitionTable(source);
  const auto got = kvtest::DumpPartitionTable(Destination());
  EXPECT_EQ(got.label, "dos");
  // Asserted before the comparison, because two dumps that both failed to list anything would also
  // be equal.
  ASSERT_EQ(want.partitions.size(), 3u);
  EXPECT_EQ(got.partitions, want.partitions);

  const auto src = kvtest::ReadFileBytes(source);
  const auto dst = kvtest::ReadFileBytes(Destination());
  for (const ToolPart& p : Parts()) {
    // Both images are checked to reach the partition's end before iterators are formed; an
    // iterator past the end would be undefined behaviour, not a test failure.
    ASSERT_LE((p.start + p.size) * 512, src.size());
    ASSERT_LE((p.start + p.size) * 512, dst.size());
    const std::vector<std::uint8_t> s(src.begin() + p.start * 512, src.begin() + (p.start + p.size) * 512);
    const std::vector<std::uint8_t> d(dst.begin() + p.start * 512, dst.begin() + (p.start + p.size) * 512);
    if (p.number == 1) {  // FAT32, rebuilt from its used data
      // The partition is written to a file of its own because fsck.fat expects the boot sector at
      // the start of what it is given.
      const auto volume = dir_ / "fat.img";
      ASSERT_TRUE(kvtest::WriteFileBytes(volume, d));
      int status = -1;
      // With -n fsck.fat changes nothing and reports errors through its exit code, so a status of
      // 0 means the rebuilt volume needed no repair.
      const std::string report = Tool("fsck.fat -n '" + volume.string() + "'", &status);
      EXPECT_EQ(status, 0) << report;
      const std::string listing = Tool("MTOOLS_SKIP_CHECK=1 mdir -i '" + volume.string() + "' -/ ::");
      // mdir prints names padded to eight and three characters, hence the inner spaces. The size
      // is part of the text, so a file cut short in the rebuild would not match.
      EXPECT_NE(listing.find("BIG      BIN    300000"), std::string::npos) << listing;
      EXPECT_NE(listing.find("EMPTY    TXT"), std::string::npos) << listing;
      const std::string hello = Tool("MTOOLS_SKIP_CHECK=1 mtype -i '" + volume.string() + "' ::/HELLO.TXT");
      EXPECT_EQ(hello, "hello from the source disk\n");
    } else {  // ext4 or random bytes, exFAT: sector for sector
      // Compared inside EXPECT_TRUE so that a mismatch names the partition and does not print both
      // buffers.
      EXPECT_TRUE(s == d) << "partition " << p.number;
    }
  }
}

TEST_F(CloneRunFromTools, UnreadableSourceSectorIsZeroAndFlagged) {
  const auto parts = Parts();
  ASSERT_GE(parts.size(), 3u);
  const std::uint64_t bad = parts[2].start + 5;  // in the exFAT partition, copied raw
  // A range names its first and last sector, both included, so {bad, bad} is one sector. The run
  // still returns 0: an unreadable sector in a raw copy is recorded, not treated as a failure.
  ASSERT_EQ(Clone("source.img", 2 * 65536, {{bad, bad}}), 0u);
  std::vector<bool> flagged;
  // The list may hold entries that are not partitions, so they are filtered out before the flags
  // are compared by position.
  for (const auto& e : sourceList_.entries)
    if (e->entryKind == EntryKind::Partition) flagged.push_back(e->badSectors);
  EXPECT_EQ(flagged, (std::vector<bool>{false, false, true}));
  const auto src = kvtest::ReadFileBytes(SourcePath("source.img"));
  const auto dst = kvtest::ReadFileBytes(Destination());
  EXPECT_TRUE(std::all_of(dst.begin() + bad * 512, dst.begin() + (bad + 1) * 512, [](std::uint8_t b) { return b == 0; }));
  // Everything from the sector after the bad one to the partition's end must match the source,
  // which shows that the copy went on and that the zeros did not spill over.
  EXPECT_TRUE(std::equal(dst.begin() + (bad + 1) * 512, dst.begin() + (parts[2].start + parts[2].size) * 512,
                         src.begin() + (bad + 1) * 512));
}

TEST_F(CloneRunFromTools, GptSourceKeepsTheDestinationsDiskGuid) {
  constexpr std::uint64_t kSectors = 2 * 65536;
  ASSERT_TRUE(clImageDisk::Create(Destination(), 512, kSectors, 1));
  const std::string guid = "0DE57000-AAAA-BBBB-CCCC-DDDDEEEEFFFF";
  Tool("sgdisk -o -U " + guid + " '" + Destination() + "'");
  ASSERT_EQ(Clone("gpt.img", kSectors), 0u);
  const std::string print = Tool("sgdisk -p '" + Destination() + "'");
  EXPECT_NE(print.find("Disk identifier (GUID): " + guid), std::string::npos) << print;
  const std::string verify = Tool("sgdisk -v '" + Destination() + "'");
  EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
  const auto want = kvtest::DumpPartitionTable(SourcePath("gpt.img"));
  const auto got = kvtest::DumpPartitionTable(Destination());
  EXPECT_EQ(got.label, "gpt");
  EXPECT_EQ(got.partitions, want.partitions);
  // The protective MBR: the source's sector 0 whose table the layout writer replaced.
  const auto dst = kvtest::ReadFileBytes(Destination());
  EXPECT_EQ(dst[450], 0xEE) << "protective entry";
  EXPECT_EQ(dst[510], 0x55);
  EXPECT_EQ(dst[511], 0xAA);
}

#ifdef KV_CLONE_TOOL
TEST_F(CloneRunFromTools, ClonerProgramEndToEnd) {
  const std::string tool = KV_CLONE_TOOL;
  const std::string source = SourcePath("source.img");
  const std::string before = Hash(source);
  int status = -1;
  std::string out = Tool("'" + tool + "'", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("usage: kestovar-clone"), std::string::npos) << out;

  ASSERT_EQ(kvtest::Run("truncate -s 80M '" + Destination() + "'"), 0);
  out = Tool("'" + tool + "' '" + source + "' '" + Destination() + "'", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Clone complete !"), std::string::npos) << out;
  EXPECT_EQ(out.find("bad sectors"), std::string::npos) << out;
  EXPECT_NE(out.find("100.0%"), std::string::npos) << out;
  EXPECT_EQ(kvtest::DumpPartitionTable(Destination()).partitions, kvtest::DumpPartitionTable(source).partitions);

  const auto faults = dir_ / "faults.txt";
  ASSERT_TRUE(kvtest::WriteFileBytes(faults, {'9', '0', '0', '0', '0', '\n'}));
  out = Tool("'" + tool + "' --faults '" + faults.string() + "' '" + source + "' '" + Destination() + "'", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Clone complete !\nDisk 0 found bad sectors, some data may be lost !"), std::string::npos) << out;

  const auto small = dir_ / "small.img";
  ASSERT_EQ(kvtest::Run("truncate -s 8M '" + small.string() + "'"), 0);
  out = Tool("'" + tool + "' '" + source + "' '" + small.string() + "'", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("Initialization failed !"), std::string::npos) << out;
  EXPECT_EQ(Hash(source), before);
}
#endif

}  // namespace
