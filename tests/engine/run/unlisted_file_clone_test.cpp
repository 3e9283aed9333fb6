// An NTFS folder whose index entry for one file points elsewhere (at the folder's parent,
// at the folder itself, past the MFT) while the file's record is in use and names the
// folder: a rebuild from the index entries would leave the file out. The kestovar-clone
// program instead copies that partition sector by sector, names the file, and ends with
// exit 1; the destination partition is the source's, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tests/support/temp_dir.h"

#ifdef KV_CLONE_TOOL
namespace {

using kvtest::Quote;
using kvtest::Tool;

constexpr std::uint64_t kNtfsStart = 83968;  // partition 2 of make_sample_disks.sh's mbr disk
constexpr std::uint64_t kNtfsSectors = 16384;

struct UnlistedCase {
  const char* name;
  const char* file;  // whose entry is damaged
  const char* mode;  // damage_ntfs_index_entry.py's
  const char* shown; // the name the program gives
};

std::string Script(const char* name) { return kvtest::FixtureScript(name); }

class UnlistedFileClone : public ::testing::TestWithParam<UnlistedCase> {
protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    if (!kvtest::HaveTools({"sfdisk", "mkfs.fat", "mcopy", "mdel", "mkntfs", "ntfsfix", "ifind", "istat",
                            "mkfs.exfat", "mkfs.ext4", "truncate", "dd", "cmp", "python3"}) ||
        !(kvtest::HaveTools({"ntfs-3g"}) || kvtest::HaveTools({"ntfscp"}))) {
      GTEST_SKIP() << "a partitioning, file-system or Sleuth Kit tool is missing";
    }
    ASSERT_EQ(kvtest::Run("bash " + Quote(Script("make_sample_disks.sh")) + " " + Quote(dir_.path().string()) +
                          " mbr >/dev/null"),
              0);
  }

  std::string Source() const { return (dir_ / "mbr.img").string(); }
  std::string Destination() const { return (dir_ / "destination.img").string(); }
  std::string Extract(const std::string& image, const std::string& name) const {
    const std::string out = (dir_ / name).string();
    EXPECT_EQ(kvtest::Run("dd if=" + Quote(image) + " of=" + Quote(out) + " bs=512 skip=" +
                          std::to_string(kNtfsStart) + " count=" + std::to_string(kNtfsSectors) + " status=none"),
              0);
    return out;
  }

  kvtest::TempDir dir_;
};

TEST_P(UnlistedFileClone, PartitionIsCopiedWholeAndTheFileNamed) {
  const UnlistedCase& c = GetParam();
  int status = -1;
  const std::string found =
      Tool("ifind -o " + std::to_string(kNtfsStart) + " -n " + Quote(c.file) + " " + Quote(Source()), &status);
  if (status != 0) GTEST_SKIP() << "the sample NTFS volume has no " << c.file << " (filled without ntfs-3g)";
  const std::string damaged = Tool("python3 " + Quote(Script("damage_ntfs_index_entry.py")) + " " + Quote(Source()) +
                                       " " + std::to_string(kNtfsStart) + " " + Quote(c.file) + " " + c.mode,
                                   &status);
  ASSERT_EQ(status, 0) << damaged;  // exactly one entry named the file, and now points elsewhere

  ASSERT_EQ(kvtest::Run("truncate -s 96M " + Quote(Destination())), 0);
  const std::string out =
      Tool(Quote(KV_CLONE_TOOL) + " --yes " + Quote(Source()) + " " + Quote(Destination()) + " </dev/null", &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("Partition 2 (NTFS at sector 83968): the file " + std::string(c.shown) + " (MFT record " +
                     std::to_string(std::stoull(found)) +
                     ") is in use but no folder lists it; copied sector by sector instead."),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Unreadable"), std::string::npos) << out;
  EXPECT_EQ(kvtest::DumpPartitionTable(Destination()).partitions, kvtest::DumpPartitionTable(Source()).partitions);
  const std::string from = Extract(Source(), "source_ntfs.img");
  const std::string to = Extract(Destination(), "destination_ntfs.img");
  EXPECT_EQ(kvtest::Run("cmp -s " + Quote(from) + " " + Quote(to)), 0) << "the partition arrived byte for byte";
}

INSTANTIATE_TEST_SUITE_P(
    Damage, UnlistedFileClone,
    ::testing::Values(UnlistedCase{"EntryPointsAtTheParent", "/Docs/Deep/EMPTY.TXT", "parent", "EMPTY.TXT"},
                      UnlistedCase{"EntryPointsAtItsFolder", "/Docs/Deep/EMPTY.TXT", "self", "EMPTY.TXT"},
                      UnlistedCase{"EntryPointsPastTheMft", "/HELLO.TXT", "past", "HELLO.TXT"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
#endif
