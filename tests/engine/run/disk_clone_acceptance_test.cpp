// Whole sample disks made and filled by the system's tools, cloned by the run, and judged
// only by those tools: the destination's table as planned (sfdisk, sgdisk -v), every FAT
// volume clean by fsck.fat and every NTFS one by ntfsfix, both holding the source's files
// with the same contents (mtools, The Sleuth Kit), every other partition byte for byte,
// and the source unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/clone_setup.h"
#include "engine/plan/clone_plan.h"
#include "engine/disk_clone_run.h"
#include "os/sim/devices/image_disk_set.h"
#include "tests/engine/boot/boot_area_fixture.h"
#include "tests/engine/run/sample_disk.h"
#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tests/support/temp_dir.h"

namespace {

using kvtest::Quote;
using kvtest::Tool;

using kvtest::SamplePart;

struct AcceptanceCase {
  const char* name;
  const char* disk;                 // made by make_sample_disks.sh
  std::uint64_t destinationSectors;  // of 512 bytes
  const char* label;                // the destination's table as sfdisk names it
  // Where the destination's partition n starts: the source's start for a disk with a
  // table; a bare volume is given the planned partition at sector 63.
  std::uint64_t tablelessStart;
  const char* tablelessType;  // that partition's type, by the volume's kind
};

class CloneAcceptance : public ::testing::TestWithParam<AcceptanceCase> {
protected:
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "sgdisk", "mkfs.fat", "fsck.fat", "mcopy", "mdel", "mkntfs", "ntfsfix", "fls",
                            "icat", "mkfs.exfat", "mkfs.ext4", "sha256sum", "truncate", "dd"}) ||
        !(kvtest::HaveTools({"ntfs-3g"}) || kvtest::HaveTools({"ntfscp"}))) {
      return;
    }
    disks_ = new kvtest::TempDir;
    made_ = kvtest::Run("bash " + Quote(Script("make_sample_disks.sh")) + " " + Quote(disks_->path().string()) +
                        " mbr gpt bare bare_ntfs >/dev/null") == 0;
  }
  static void TearDownTestSuite() {
    delete disks_;
    disks_ = nullptr;
  }
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    if (!disks_) GTEST_SKIP() << "a partitioning, file-system or Sleuth Kit tool is missing";
    ASSERT_TRUE(made_) << "make_sample_disks.sh failed";
  }

  static std::string Script(const char* name) { return kvtest::FixtureScript(name); }
  static std::string SourcePath() { return (disks_->path() / (std::string(GetParam().disk) + ".img")).string(); }
  std::string Destination() const { return (dir_ / "destination.img").string(); }

  static std::vector<SamplePart> Parts() {
    return kvtest::ReadSampleParts(disks_->path() / (std::string(GetParam().disk) + ".parts"));
  }

  // The source opened read-only and cloned onto a blank destination by the run.
  std::uint32_t Clone() {
    kvtest::LoaderResources loader;
    clImageDiskSet set;
    clImageDisk* source = set.Add(clImageDisk::Open(SourcePath(), 512, 0, /*readOnly=*/true));
    clImageDisk* destination =
        set.Add(clImageDisk::Create(Destination(), 512, GetParam().destinationSectors, /*diskNumber=*/1));
    EXPECT_TRUE(source && destination);
    if (!source || !destination) return ~0u;
    clPartitionEntryList sourceList, planned;
    EXPECT_EQ(SetUpClone(*source, *destination, sourceList, planned).status, CloneSetupStatus::kPlanned);
    clDiskCloneRun run(set, sourceList, planned);
    clStep overall;
    bool cancel = false;
    return run.RunDiskClone(&overall, &cancel);
  }

  // Sectors [start, start + size) of image into their own file.
  std::string Extract(const std::string& image, std::uint64_t start, std::uint64_t size, const std::string& name) {
    return kvtest::ExtractSectors(image, start, size, (dir_ / name).string());
  }

  static std::string Hash(const std::string& path) { return kvtest::Sha256(path); }

  kvtest::TempDir dir_;
  static inline kvtest::TempDir* disks_ = nullptr;
  static inline bool made_ = false;
};

TEST_P(CloneAcceptance, ToolsFindTheSourceOnTheDestination) {
  const AcceptanceCase& c = GetParam();
  const std::string source = SourcePath();
  const std::string before = Hash(source);
  ASSERT_EQ(Clone(), 0u);
  EXPECT_EQ(Hash(source), before) << "the source is never written";

  // The table as planned.
  const kvtest::DumpedTable got = kvtest::DumpPartitionTable(Destination());
  EXPECT_EQ(got.label, c.label);
  const auto parts = Parts();
  if (c.tablelessStart != 0) {
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(got.partitions.size(), 1u);
    EXPECT_EQ(got.partitions[0].start, c.tablelessStart);
    EXPECT_EQ(got.partitions[0].size, parts[0].size);
    EXPECT_EQ(got.partitions[0].type, c.tablelessType);
  } else {
    EXPECT_EQ(got.partitions, kvtest::DumpPartitionTable(source).partitions);
  }
  if (std::string(c.label) == "gpt") {
    const std::string verify = Tool("sgdisk -v " + Quote(Destination()));
    EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
    // The tables were rebuilt for the larger disk: its whole size is usable.
    const std::string print = Tool("sgdisk -p " + Quote(Destination()));
    EXPECT_NE(print.find("last usable sector is " + std::to_string(c.destinationSectors - 34)), std::string::npos)
        << print;
  }

  for (const SamplePart& p : parts) {
    SCOPED_TRACE("partition " + std::to_string(p.number) + " (" + p.kind + ")");
    const std::uint64_t at = c.tablelessStart != 0 ? c.tablelessStart : p.start;
    const std::string from = Extract(source, p.start, p.size, "source_part.img");
    const std::string to = Extract(Destination(), at, p.size, "destination_part.img");
    kvtest::ExpectSoundCopy(from, to, p.kind);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disks, CloneAcceptance,
    ::testing::Values(AcceptanceCase{"MbrWithLogicals", "mbr", 96 * 2048, "dos", 0, nullptr},
                      AcceptanceCase{"GptOntoALargerDisk", "gpt", 64 * 2048, "gpt", 0, nullptr},
                      AcceptanceCase{"TablelessFat16", "bare", 32 * 2048, "dos", 63, "6"},
                      AcceptanceCase{"TablelessNtfs", "bare_ntfs", 24 * 2048, "dos", 63, "7"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
