// GPTs as sfdisk and sgdisk write them for partitions aligned to 1 MiB, with room between
// the entry arrays and the usable range, made at test time, cloned by the kestovar-clone
// program and judged by sgdisk: the destination's table is sound and holds the source's
// partitions, and every partition's bytes arrive unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/partition_dump.h"
#include "tests/support/system_tool.h"
#include "tests/support/temp_dir.h"

#ifdef KV_CLONE_TOOL
namespace {

using kvtest::Quote;
using kvtest::Tool;

constexpr char kLinuxType[] = "0FC63DAF-8483-4772-8E79-3D69D8477DE4";

struct RoomCase {
  const char* name;
  // Makes the table on the image (IMG in the command) of 64 MiB.
  std::string make;
  std::uint64_t firstUsable;  // as the tool wrote it, read back by sfdisk
};

std::string Sfdisk(const std::string& header) {
  return std::string("printf '") + "label: gpt\\n" + header + "start=2048, size=20480, type=" + kLinuxType +
         "\\nstart=22528, size=40960, type=" + kLinuxType + "\\n' | sfdisk -q IMG";
}

class GptRoomClone : public ::testing::TestWithParam<RoomCase> {
protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the disk tools run on Linux";
#endif
    if (!kvtest::HaveTools({"sfdisk", "sgdisk", "truncate", "dd", "sha256sum"}))
      GTEST_SKIP() << "sfdisk, sgdisk, truncate, dd or sha256sum missing";
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::string Hash(const std::string& path, std::uint64_t start, std::uint64_t sectors) const {
    return Tool("dd if=" + Quote(path) + " bs=512 skip=" + std::to_string(start) + " count=" + std::to_string(sectors) +
                " status=none | sha256sum");
  }
  kvtest::TempDir dir_;
};

TEST_P(GptRoomClone, IsClonedIntoATableSgdiskFindsSound) {
  const RoomCase& c = GetParam();
  const std::string source = Path("source.img"), destination = Path("destination.img");
  ASSERT_EQ(kvtest::Run("truncate -s 64M " + Quote(source) + " && truncate -s 64M " + Quote(destination)), 0);
  std::string make = c.make;
  for (std::size_t at; (at = make.find("IMG")) != std::string::npos;) make.replace(at, 3, Quote(source));
  int status = -1;
  const std::string made = Tool(make, &status);
  ASSERT_EQ(status, 0) << make << "\n" << made;
  // The layout the tool chose is the one this case is about.
  const std::string dump = Tool("sfdisk -d " + Quote(source));
  ASSERT_NE(dump.find("first-lba: " + std::to_string(c.firstUsable) + "\n"), std::string::npos) << dump;
  const kvtest::DumpedTable want = kvtest::DumpPartitionTable(source);
  ASSERT_EQ(want.partitions.size(), 2u) << dump;
  for (const kvtest::DumpedPartition& p : want.partitions)
    ASSERT_EQ(kvtest::Run("dd if=/dev/urandom of=" + Quote(source) + " bs=512 seek=" + std::to_string(p.start) +
                          " count=" + std::to_string(p.size) + " conv=notrunc status=none"),
              0);
  const std::string sourceBefore = Tool("sha256sum < " + Quote(source));

  const std::string out = Tool(std::string("'") + KV_CLONE_TOOL + "' --yes " + Quote(source) + " " +
                                   Quote(destination) + " </dev/null",
                               &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Clone complete !"), std::string::npos) << out;
  EXPECT_EQ(out.find("note:"), std::string::npos) << "a sound table gets no note\n" << out;
  EXPECT_EQ(Tool("sha256sum < " + Quote(source)), sourceBefore) << "the source is never written";

  const std::string verify = Tool("sgdisk -v " + Quote(destination));
  EXPECT_NE(verify.find("No problems found"), std::string::npos) << verify;
  const kvtest::DumpedTable got = kvtest::DumpPartitionTable(destination);
  EXPECT_EQ(got.label, "gpt");
  EXPECT_EQ(got.partitions, want.partitions);
  for (const kvtest::DumpedPartition& p : want.partitions)
    EXPECT_EQ(Hash(destination, p.start, p.size), Hash(source, p.start, p.size)) << "partition " << p.number;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, GptRoomClone,
    ::testing::Values(RoomCase{"SfdiskFirstLba34", Sfdisk("first-lba: 34\\n"), 34},
                      RoomCase{"SfdiskFirstLba2048", Sfdisk("first-lba: 2048\\n"), 2048},
                      RoomCase{"SfdiskRoomAtBothEnds", Sfdisk("first-lba: 2048\\nlast-lba: 100000\\n"), 2048},
                      RoomCase{"SgdiskAligned2048",
                               "sgdisk -a 2048 -n 1:2048:+10M -t 1:8300 -n 2:0:+20M -t 2:8300 IMG >/dev/null", 34}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
#endif
