// The folders clone of volumes made by mkfs.fat and filled with mtools, judged by the
// same tools: fsck.fat accepts the destination; its tree (names, sizes, attributes,
// times) and every file's bytes equal the source's without the entries a clone leaves
// out of the root; every directory and file lies in one run, packed from cluster 2 in
// the walk's order; nothing outside the destination partition and nothing of the source
// changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/copy/process_fixture.h"
#include "tests/engine/fat/fat_clone_rig.h"
#include "tests/engine/fat/fat_tools.h"

namespace {

using kvtest::FatCloneRig;
using kvtest::Mtool;
using kvtest::Quoted;

struct TreeCase {
  const char* name;
  int bits;
  bool withExcludedEntries;  // the volume carries the root entries a clone leaves out
  bool dock = false;         // the dock copies the files' data between its bays
  std::uint32_t sectorSize = 512;
  // What fsck.fat says of the layout the destination keeps from the source (a reserved
  // area without room for a backup boot sector), which it says of the source too.
  const char* layoutNote = nullptr;
};

// The source's tree as the destination should show it: a copy with the excluded root
// entries deleted by mtools.
bool MakeExpected(const std::filesystem::path& source, const std::filesystem::path& expected, bool excluded) {
  if (kvtest::Run("cp --sparse=always " + Quoted(source.string()) + " " + Quoted(expected.string())) != 0) return false;
  if (!excluded) return true;
  int a = -1, b = -1;
  Mtool("mdel", expected, "::/PAGEFILE.SYS ::/hiberfil.sys", &a);
  Mtool("mdeltree", expected, "::/RECYCLER '::/$RECYCLE.BIN'", &b);
  return a == 0 && b == 0;
}

std::size_t CountFiles(const std::filesystem::path& dir) {
  std::size_t n = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

// Every directory and non-empty file in one run; the runs follow each other from
// cluster 2 in the walk's order (a cluster root first, then per directory its files,
// then its subdirectories, each subdirectory's own clusters before its contents); the
// FAT holds no other cluster.
void ExpectPackedInWalkOrder(const std::filesystem::path& image, bool clusterRoot) {
  auto tree = kvtest::TreeInOrder(image);
  std::vector<std::string> order;
  std::size_t files = 0;
  if (clusterRoot) order.push_back("::/");
  std::function<void(const std::string&)> visit = [&](const std::string& dir) {
    for (const std::string& e : tree[dir]) {
      if (e.back() != '/') order.push_back(e), ++files;
    }
    for (const std::string& e : tree[dir]) {
      if (e.back() != '/') continue;
      order.push_back(e.substr(0, e.size() - 1));
      visit(e);
    }
  };
  visit("::/");
  ASSERT_GT(files, 20u);
  const auto runs = kvtest::ClusterRuns(image, order);
  std::uint32_t next = 2;
  for (const std::string& path : order) {
    const auto it = runs.find(path);
    ASSERT_NE(it, runs.end()) << path;
    if (it->second.empty()) continue;  // an empty file
    ASSERT_EQ(it->second.size(), 1u) << path << " is not one run";
    EXPECT_EQ(it->second[0].first, next) << path;
    next = it->second[0].second + 1;
  }
  std::string report;
  kvtest::FsckClean(image, &report);
  EXPECT_EQ(kvtest::ReportNumber(report, R"(files, (\d+)/)"), next - 2) << report;
}

// The FSInfo sector and its copy behind the backup boot sector hold the free count
// fsck.fat counts and, as the next free cluster, the first one after the packed data.
void ExpectExactFsInfo(const std::filesystem::path& image, const std::string& fsckReport) {
  const std::vector<std::uint8_t> bytes = kvtest::ReadFileBytes(image);
  ASSERT_GE(bytes.size(), 512u);
  const auto u16 = [&](std::size_t at) { return std::uint32_t{bytes.at(at)} | std::uint32_t{bytes.at(at + 1)} << 8; };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  const std::size_t bps = u16(11);
  const std::size_t info = u16(48), backup = u16(50), reserved = u16(14);
  ASSERT_NE(info, 0u);
  std::vector<std::size_t> sectors = {info};
  if (backup != 0 && backup + info < reserved) sectors.push_back(backup + info);
  const auto used = kvtest::ReportNumber(fsckReport, R"(files, (\d+)/)");
  const auto total = kvtest::ReportNumber(fsckReport, R"(files, \d+/(\d+) clusters)");
  ASSERT_TRUE(used && total) << fsckReport;
  for (const std::size_t sector : sectors) {
    SCOPED_TRACE("FSInfo in sector " + std::to_string(sector));
    const std::size_t at = sector * bps;
    EXPECT_EQ(u32(at), 0x41615252u);
    EXPECT_EQ(u32(at + 484), 0x61417272u);
    EXPECT_EQ(u32(at + 488), *total - *used);
    EXPECT_EQ(u32(at + 492), *used + 2);  // the data is packed from cluster 2 on
  }
}

class FatTreeClone : public ::testing::TestWithParam<TreeCase> {};

TEST_P(FatTreeClone, GivesTheSameTreePackedFromTheFirstCluster) {
  if (!kvtest::HaveFatTools()) GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
  const std::filesystem::path* trees = kvtest::FatTrees();
  ASSERT_NE(trees, nullptr) << "make_fat_trees.sh failed";
  const TreeCase& c = GetParam();
  kvtest::TempDir work;
  std::string volume = c.name;
  if (c.dock) volume.resize(volume.size() - 5);  // the same volume, without "_dock"
  const std::filesystem::path source = *trees / (volume + ".img");
  const std::filesystem::path expected = work / "expected.img";
  const std::filesystem::path destination = work / "destination.img";
  ASSERT_TRUE(MakeExpected(source, expected, c.withExcludedEntries));
  const std::string before = kvtest::FileDigest(source);
  ASSERT_FALSE(before.empty());

  {
    FatCloneRig rig(source, c.bits, work.path(), c.sectorSize);
    ASSERT_TRUE(rig.ready);
    kvtest::CopyingDock dock;
    if (c.dock) rig.process.directCopier = &dock;
    ASSERT_EQ(rig.Clone(), CLONE_OK);
    EXPECT_EQ(!dock.calls.empty(), c.dock);
    EXPECT_TRUE(rig.OutsideUntouched());
    EXPECT_FALSE(rig.entry.badSectors);
    ASSERT_TRUE(rig.Extract(destination));
  }
  EXPECT_EQ(kvtest::FileDigest(source), before);

  std::string report;
  if (c.layoutNote == nullptr) {
    EXPECT_TRUE(kvtest::FsckClean(destination, &report)) << report;
  } else {
    std::string sourceReport;
    kvtest::FsckClean(source, &sourceReport);
    ASSERT_NE(sourceReport.find(c.layoutNote), std::string::npos) << sourceReport;
    kvtest::FsckClean(destination, &report);
    EXPECT_TRUE(kvtest::FsckFatSaysOnlyItsSummary(kvtest::WithoutLines(report, {c.layoutNote, "no space for creating"})))
        << report;
  }
  if (c.bits == 32) ExpectExactFsInfo(destination, report);
  const auto listing = [](const std::filesystem::path& image) {
    return kvtest::WithoutLines(Mtool("mdir -/ -a", image, "::/"), {"bytes free"});
  };
  EXPECT_EQ(listing(destination), listing(expected));
  EXPECT_EQ(Mtool("mattrib -/", destination, "::/"), Mtool("mattrib -/", expected, "::/"));
  if (kvtest::HaveSleuthKit()) {
    EXPECT_EQ(kvtest::SleuthListing(destination), kvtest::SleuthListing(expected));
  }

  const std::filesystem::path got = work / "got", want = work / "want";
  std::filesystem::create_directories(got);
  std::filesystem::create_directories(want);
  int a = -1, b = -1;
  Mtool("mcopy -s -n -m", destination, "'::/*' " + Quoted(got.string()), &a);
  Mtool("mcopy -s -n -m", expected, "'::/*' " + Quoted(want.string()), &b);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 0);
  EXPECT_GT(CountFiles(want), 20u);
  EXPECT_EQ(CountFiles(got), CountFiles(want));
  EXPECT_EQ(kvtest::Run("diff -r " + Quoted(want.string()) + " " + Quoted(got.string())), 0);

  ExpectPackedInWalkOrder(destination, c.bits == 32);
}

INSTANTIATE_TEST_SUITE_P(Volumes, FatTreeClone,
                         ::testing::Values(TreeCase{"fat12_floppy", 12, true}, TreeCase{"fat12", 12, true},
                                           TreeCase{"fat16", 16, true}, TreeCase{"fat16_fullroot", 16, false},
                                           TreeCase{"fat32_512", 32, true}, TreeCase{"fat32_4k", 32, true},
                                           TreeCase{"fat32_8k", 32, true}, TreeCase{"fat32_r2", 32, true, false, 512, "There is no backup boot sector."},
                                           TreeCase{"fat16_4k", 16, true, false, 4096},
                                           TreeCase{"fat16_dock", 16, true, true},
                                           TreeCase{"fat32_512_dock", 32, true, true}),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
