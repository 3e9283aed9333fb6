// One unreadable sector in a structure the run needs, on the sample MBR disk of seven
// partitions, cloned by the kestovar-clone program with a fault map. Whatever the sector
// held, the clone ends "complete with unreadable sectors" (exit 1) listing it, the
// partition table arrives, every other partition is judged sound by the system's tools
// (fsck.fat -n, ntfsfix -n, the file trees by mtools and The Sleuth Kit, or byte for
// byte), and the damaged partition is either rebuilt from a second copy of the lost
// structure (and judged the same way) or copied sector by sector, which the program says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/run/sample_disk.h"
#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tests/support/temp_dir.h"

#ifdef KV_CLONE_TOOL
namespace {

using kvtest::Quote;
using kvtest::Tool;

using kvtest::SamplePart;

enum class Outcome {
  Rebuilt,  // the damaged partition is rebuilt and checks clean, with all the source's files
  Raw,      // the damaged partition is copied sector by sector, the lost sector as zeros
};

struct FaultCase {
  const char* name;
  int partition;      // the damaged one; 0 for the boot track
  const char* what;   // fault_sector.sh's structure, or an LBA for the boot track
  Outcome outcome;
};

std::string Script(const char* name) { return kvtest::FixtureScript(name); }

class ReadFaultClone : public ::testing::TestWithParam<FaultCase> {
protected:
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "fsck.fat", "mcopy", "mdel", "mkntfs", "ntfsfix", "fls", "icat",
                            "ifind", "istat", "mkfs.exfat", "mkfs.ext4", "sha256sum", "truncate", "dd", "od"}) ||
        !(kvtest::HaveTools({"ntfs-3g"}) || kvtest::HaveTools({"ntfscp"}))) {
      return;
    }
    disks_ = new kvtest::TempDir;
    made_ = kvtest::Run("bash " + Quote(Script("make_sample_disks.sh")) + " " + Quote(disks_->path().string()) +
                        " mbr >/dev/null") == 0;
    if (!made_) return;
    parts_ = kvtest::ReadSampleParts(disks_->path() / "mbr.parts");
  }
  static void TearDownTestSuite() {
    delete disks_;
    disks_ = nullptr;
    parts_.clear();
  }
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    if (!disks_) GTEST_SKIP() << "a partitioning, file-system or Sleuth Kit tool is missing";
    ASSERT_TRUE(made_) << "make_sample_disks.sh failed";
    ASSERT_EQ(parts_.size(), 6u);
  }

  static std::string Source() { return (disks_->path() / "mbr.img").string(); }
  std::string Destination() const { return (dir_ / "destination.img").string(); }

  // The LBA the case makes unreadable.
  static std::uint64_t BadSector() {
    const FaultCase& c = GetParam();
    if (c.partition == 0) return std::stoull(c.what);
    for (const SamplePart& p : parts_) {
      if (p.number != c.partition) continue;
      int status = -1;
      const std::string lba = Tool("bash " + Quote(Script("fault_sector.sh")) + " " + Quote(Source()) + " " +
                                       std::to_string(p.start) + " " + Quote(c.what),
                                   &status);
      EXPECT_EQ(status, 0) << lba;
      return std::stoull(lba);
    }
    ADD_FAILURE() << "no partition " << c.partition;
    return 0;
  }

  // Sectors [start, start + size) of image into their own file.
  std::string Extract(const std::string& image, std::uint64_t start, std::uint64_t size, const std::string& name) {
    return kvtest::ExtractSectors(image, start, size, (dir_ / name).string());
  }

  static std::string Hash(const std::string& path) { return kvtest::Sha256(path); }

  kvtest::TempDir dir_;
  static inline kvtest::TempDir* disks_ = nullptr;
  static inline bool made_ = false;
  static inline std::vector<SamplePart> parts_;
};

TEST_P(ReadFaultClone, OnlyTheLostSectorIsLost) {
  const FaultCase& c = GetParam();
  const std::uint64_t bad = BadSector();
  ASSERT_GT(bad, 0u);
  const std::string faults = (dir_ / "faults.txt").string();
  const std::string text = std::to_string(bad) + "\n";
  ASSERT_TRUE(kvtest::WriteFileBytes(faults, std::vector<std::uint8_t>(text.begin(), text.end())));
  ASSERT_EQ(kvtest::Run("truncate -s 96M " + Quote(Destination())), 0);
  const std::string before = Hash(Source());

  int status = -1;
  const std::string out = Tool(Quote(KV_CLONE_TOOL) + " --yes --fault-map " + Quote(faults) + " " + Quote(Source()) +
                                   " " + Quote(Destination()) + " </dev/null",
                               &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("Clone complete !\nDisk 0 found bad sectors, some data may be lost !"), std::string::npos) << out;
  EXPECT_NE(out.find("Unreadable source sectors (written as zeros):\n  LBA " + std::to_string(bad) + "\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("failed"), std::string::npos) << out;
  EXPECT_EQ(Hash(Source()), before) << "the source is never written";
  EXPECT_EQ(kvtest::DumpPartitionTable(Destination()).partitions, kvtest::DumpPartitionTable(Source()).partitions);

  // The note names the partition by its first sector, as the layout lists it.
  std::string rawNote = "no partition";
  for (const SamplePart& p : parts_)
    if (p.number == c.partition) rawNote = " at sector " + std::to_string(p.start) + "): ";
  const std::size_t noted = out.find(rawNote);
  const bool copiedRaw =
      noted != std::string::npos && out.find("; copied sector by sector instead.", noted) != std::string::npos;
  EXPECT_EQ(copiedRaw, c.outcome == Outcome::Raw) << out;
  if (c.outcome == Outcome::Raw) {
    // The reason is the sector the rebuild could not read, not what its absence looked like.
    EXPECT_NE(out.find(rawNote + "its file-system structures cannot be read at sector " + std::to_string(bad) +
                       "; copied sector by sector instead."),
              std::string::npos)
        << out;
  }
  EXPECT_EQ(out.find("copied sector by sector instead") != std::string::npos, c.outcome == Outcome::Raw) << out;

  if (c.partition == 0) {
    // The boot track's lost sector is zeros, its neighbours as on the source.
    const std::string from = Extract(Source(), bad - 1, 3, "source_track.img");
    const std::string to = Extract(Destination(), bad - 1, 3, "destination_track.img");
    const auto s = kvtest::ReadFileBytes(from), d = kvtest::ReadFileBytes(to);
    ASSERT_EQ(s.size(), 1536u);
    ASSERT_EQ(d.size(), 1536u);
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 512, d.begin()));
    EXPECT_TRUE(std::all_of(d.begin() + 512, d.begin() + 1024, [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(s.begin() + 1024, s.end(), d.begin() + 1024));
  }

  for (const SamplePart& p : parts_) {
    SCOPED_TRACE("partition " + std::to_string(p.number) + " (" + p.kind + ")");
    const std::string from = Extract(Source(), p.start, p.size, "source_part.img");
    const std::string to = Extract(Destination(), p.start, p.size, "destination_part.img");
    const bool damaged = p.number == c.partition;
    if (damaged && c.outcome == Outcome::Raw) {
      // Byte for byte, but for the lost sector.
      auto want = kvtest::ReadFileBytes(from);
      ASSERT_GE(bad, p.start);
      ASSERT_LT(bad, p.start + p.size);
      std::fill_n(want.begin() + static_cast<std::ptrdiff_t>((bad - p.start) * 512), 512, std::uint8_t{0});
      EXPECT_TRUE(kvtest::ReadFileBytes(to) == want) << "copied sector by sector";
      continue;
    }
    kvtest::ExpectSoundCopy(from, to, p.kind);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Structures, ReadFaultClone,
    ::testing::Values(FaultCase{"BootTrack", 0, "5", Outcome::Rebuilt},
                      FaultCase{"Fat32FirstFat", 1, "fat1", Outcome::Rebuilt},
                      FaultCase{"Fat12FirstFat", 6, "fat1", Outcome::Rebuilt},
                      FaultCase{"Fat16Root", 5, "root", Outcome::Raw},
                      FaultCase{"Fat32Root", 1, "root", Outcome::Raw},
                      FaultCase{"NtfsBootSector", 2, "boot", Outcome::Rebuilt},
                      FaultCase{"NtfsMftRecord0", 2, "mft0", Outcome::Raw},
                      FaultCase{"NtfsFileRecord", 2, "record:/HELLO.TXT", Outcome::Raw},
                      FaultCase{"NtfsBitmap", 2, "data:6", Outcome::Raw},
                      FaultCase{"NtfsRootIndexBlock", 2, "index:5", Outcome::Raw}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
#endif
