// The NTFS folders clone of volumes made by mkntfs and filled through ntfs-3g
// (tests/fixtures/make_ntfs_clone_volumes.sh), judged by the NTFS tools: ntfsfix and
// ntfsresize find nothing wrong; mounted by ntfs-3g the destination shows the source's
// tree, sizes, contents, named streams, hard links and holes, less what the clone leaves
// out; every non-resident attribute lies in one run; the source stays as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include "engine/copy/drive_kestovar_process.h"
#include "engine/ntfs/ntfs_file_name.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_index.h"
#include "engine/ntfs/ntfs_index_node.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_result.h"
#include "tests/engine/ntfs/ntfs_clone_rig.h"
#include "tests/engine/ntfs/ntfs_tool_volumes.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ShellQuoted;

// The names held by the entries of a folder's index that point to a child node (in its
// root and its index records): the entries a careless removal takes its subtree with.
std::vector<std::u16string> NodeEntries(const fs::path& image, std::u16string_view folder) {
  std::vector<std::u16string> out;
  auto disk = clImageDisk::Open(image.string(), 512, 1, true);
  if (!disk) return out;
  clDriveKestovarProcess process;
  process.source = std::make_unique<clCloneDiskDriveRead>();
  clCloneDiskDriveRead& source = *process.source;
  source.Bind(disk.get(), 0, disk->GetSectorCount());
  NtfsBootFacts facts;
  if (!source.Open() || LoadNtfsGeometry(source.bootSector, source.geometry, &facts) != 0 ||
      LoadMftExtents(source, facts.mftCluster) != NTFS_OK) {
    return out;
  }
  clNtfsProcessVolume volume(process, source);
  const auto entriesOf = [&](std::uint64_t record, const auto& visit) {
    LoadedFile file;
    NtfsIndex index;
    if (LoadFile(volume, record, file) != NTFS_OK || LoadIndex(volume, file, u"$I30", index) != NTFS_OK) return;
    std::vector<std::span<std::uint8_t>> nodes = {index.RootNode()};
    for (std::uint32_t k = 0; k < index.blockCount; ++k) {
      if (index.BlockInUse(k)) nodes.push_back(index.BlockNode(k));
    }
    for (const std::span<std::uint8_t> node : nodes) {
      NtfsIndexEntries entries(node);
      std::span<std::uint8_t> entry;
      while (entries.Next(entry)) {
        NtfsFileName name;
        if ((EntryFlags(entry) & 0x02) == 0 && ParseFileName(EntryKey(entry), name)) visit(entry, name);
      }
    }
  };
  std::uint64_t folderRecord = 0;
  entriesOf(5, [&](std::span<std::uint8_t> entry, const NtfsFileName& name) {
    if (name.name == folder) folderRecord = EntryReference(entry) & ((1ull << 48) - 1);
  });
  if (folderRecord == 0) return out;
  entriesOf(folderRecord, [&](std::span<std::uint8_t> entry, const NtfsFileName& name) {
    if ((EntryFlags(entry) & 0x01) != 0 && name.nameSpace != 2) out.push_back(name.name);
  });
  return out;
}

std::string Utf8(std::u16string_view s) {
  std::string out;
  for (const char16_t c : s) out += static_cast<char>(c);  // the names looked for are ASCII
  return out;
}

struct RunCount {
  std::string attribute;
  int dataRuns = 0;
  int holes = 0;
  std::string firstLcn;  // "<HOLE>" or the hex LCN of the first run
};

// `ntfsinfo -v` of one record: the runs of each of its non-resident attributes.
std::vector<RunCount> ToolRunCounts(const fs::path& image, std::uint64_t record) {
  const std::string text =
      kvtest::RunCapture("ntfsinfo -v -i " + std::to_string(record) + " " + ShellQuoted(image.string()) + " 2>/dev/null");
  std::vector<RunCount> out;
  std::istringstream lines(text);
  std::string line;
  static const std::regex run(R"(^\s+0x[0-9a-f]+\s+(0x[0-9a-f]+|<HOLE>|<RL_NOT_MAPPED>)\s+0x[0-9a-f]+\s*$)");
  std::smatch m;
  while (std::getline(lines, line)) {
    if (line.rfind("Dumping attribute", 0) == 0) {
      out.push_back({line, 0, 0, {}});
      continue;
    }
    if (out.empty() || !std::regex_match(line, m, run)) continue;
    if (out.back().firstLcn.empty()) out.back().firstLcn = m[1];
    if (m[1] == "<HOLE>") {
      ++out.back().holes;
    } else if (m[1] != "<RL_NOT_MAPPED>") {
      ++out.back().dataRuns;
    }
  }
  return out;
}

std::uint64_t InodeOf(const fs::path& path) {
#ifdef _WIN32
  return 0;
#else
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
#endif
}

std::string Digest(const fs::path& mount, const std::vector<std::string>& skips) {
  std::string command = "python3 " + ShellQuoted((kvtest::SourceDir() / "tests/fixtures/ntfs_tree_digest.py").string());
  for (const std::string& s : skips) command += " --skip " + ShellQuoted(s);
  return kvtest::RunCapture(command + " " + ShellQuoted(mount.string()));
}

class NtfsCloneTools : public testing::TestWithParam<const char*> {};

TEST_P(NtfsCloneTools, ToolsAcceptTheRebuiltVolumeAndSeeTheSourceTree) {
  std::string why;
  const fs::path* dir = kvtest::CloneVolumes(why);
  if (dir == nullptr) {
    if (why.rfind("FAIL", 0) == 0) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const fs::path image = *dir / (std::string(GetParam()) + ".img");
  const std::string before = kvtest::Md5Of(image);
  kvtest::TempDir work;
  kvtest::NtfsCloneRig rig(image, work.path());
  ASSERT_TRUE(rig.ready);
  // Excluding the entries of /many/'s index that lead to child nodes: every other file of
  // the folder must still be listed.
  const std::vector<std::u16string> nodes = NodeEntries(image, u"many");
  ASSERT_FALSE(nodes.empty()) << "the folder's index has no second level";
  std::vector<std::string> skips = {"pagefile.sys", "hiberfil.sys", "$RECYCLE.BIN"};
  for (const std::u16string& name : nodes) {
    rig.process.AddExclusion((u"\\many\\" + name).c_str());
    skips.push_back("many/" + Utf8(name));
  }
  ASSERT_EQ(rig.Clone(), 0u);
  EXPECT_TRUE(rig.OutsideUntouched());
  const fs::path copy = work / "copy.img";
  ASSERT_TRUE(rig.Extract(copy));

  int status = -1;
  const std::string fix = kvtest::RunCapture("ntfsfix -n " + ShellQuoted(copy.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << fix;
  EXPECT_EQ(fix.find("FAILED"), std::string::npos) << fix;
  EXPECT_NE(fix.find("alternate boot sector... OK"), std::string::npos) << fix;  // the backup in the last sector
  const std::string resize =
      kvtest::RunCapture("ntfsresize --info --force --no-progress-bar " + ShellQuoted(copy.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << resize;
  EXPECT_EQ(resize.find("ERROR"), std::string::npos) << resize;

  std::vector<std::pair<std::string, std::uint64_t>> inodes = {{"", 5}};
  std::vector<std::pair<std::string, std::uint64_t>> excludedRecords;
  {
    kvtest::NtfsMount from(image);
    kvtest::NtfsMount to(copy);
    ASSERT_TRUE(from.mounted());
    ASSERT_TRUE(to.mounted());
    const std::string expected = Digest(from.path(), skips);
    const std::string actual = Digest(to.path(), {});
    EXPECT_NE(expected.find("links links/base other/alias"), std::string::npos);
    EXPECT_NE(expected.find("user.big="), std::string::npos);
    EXPECT_NE(expected.find("gggggggggg/file.txt f 5"), std::string::npos);
    EXPECT_EQ(actual, expected);
    for (const char* gone : {"pagefile.sys", "hiberfil.sys", "$RECYCLE.BIN"}) {
      EXPECT_FALSE(fs::exists(to.path() / gone)) << gone;
    }

    for (const char* gone : {"pagefile.sys", "hiberfil.sys"}) excludedRecords.emplace_back(gone, InodeOf(from.path() / gone));
    for (const char* rel : {"many", "frag1.bin", "frag2.bin", "links/base", "ads.txt", "sparse.bin"}) {
      inodes.emplace_back(rel, InodeOf(to.path() / rel));
    }
  }
  // One run per attribute part (ntfsinfo wants the volume unmounted); the sparse file
  // keeps holes around its two pieces.
  for (const auto& [rel, inode] : inodes) {
    ASSERT_NE(inode, 0u) << rel;
    const std::vector<RunCount> runs = ToolRunCounts(copy, inode);
    ASSERT_FALSE(runs.empty()) << rel;
    for (const RunCount& r : runs) {
      if (rel == "sparse.bin" && r.attribute.find("$DATA") != std::string::npos) {
        EXPECT_GE(r.holes, 2) << r.attribute;
        EXPECT_LE(r.dataRuns, 2) << r.attribute;
      } else {
        EXPECT_LE(r.dataRuns, 1) << rel << ": " << r.attribute;
      }
    }
  }
  for (const std::uint64_t system : {0u, 2u, 6u}) {
    for (const RunCount& r : ToolRunCounts(copy, system)) EXPECT_LE(r.dataRuns, 1) << system << ": " << r.attribute;
  }
  // The boot file's data starts the volume; the bad-cluster stream is one hole over all of it.
  const std::vector<RunCount> boot = ToolRunCounts(copy, 7);
  ASSERT_FALSE(boot.empty());
  EXPECT_EQ(boot.back().firstLcn, "0x0");
  bool badStream = false;
  for (const RunCount& r : ToolRunCounts(copy, 8)) {
    if (r.attribute.find("$DATA") == std::string::npos || r.firstLcn.empty()) continue;
    badStream = true;
    EXPECT_EQ(r.holes, 1) << r.attribute;
    EXPECT_EQ(r.dataRuns, 0) << r.attribute;
  }
  EXPECT_TRUE(badStream);
  // The object-id index keeps the entry of the file copied and drops the excluded one's.
  const auto objectIds = [](const fs::path& volume) {
    return kvtest::RunCapture("ntfsinfo -v -F '/$Extend/$ObjId' " + ShellQuoted(volume.string()) + " 2>/dev/null");
  };
  const auto mftNumber = [](std::uint64_t record) {
    std::ostringstream s;
    s << "MFT Number:\t\t 0x" << std::hex << record << "\n";
    return s.str();
  };
  const std::string sourceIds = objectIds(image), copyIds = objectIds(copy);
  std::uint64_t adsRecord = 0;
  for (const auto& [rel, inode] : inodes) adsRecord = rel == "ads.txt" ? inode : adsRecord;
  EXPECT_NE(sourceIds.find(mftNumber(adsRecord)), std::string::npos) << sourceIds;
  EXPECT_NE(sourceIds.find(mftNumber(excludedRecords.at(0).second)), std::string::npos) << sourceIds;
  EXPECT_NE(copyIds.find(mftNumber(adsRecord)), std::string::npos) << copyIds;
  EXPECT_EQ(copyIds.find(mftNumber(excludedRecords.at(0).second)), std::string::npos) << copyIds;
  // The excluded files' records stay empty (not in use: ntfsinfo finds no such file).
  for (const auto& [name, record] : excludedRecords) {
    const auto info = [&](const fs::path& image) {
      return kvtest::RunCapture("ntfsinfo -i " + std::to_string(record) + " " + ShellQuoted(image.string()) + " 2>&1");
    };
    EXPECT_EQ(info(image).find("Error loading node"), std::string::npos) << name;
    EXPECT_NE(info(copy).find("Error loading node: No such file"), std::string::npos) << name << ": " << info(copy);
  }
  EXPECT_EQ(kvtest::Md5Of(image), before);
}

INSTANTIATE_TEST_SUITE_P(ClusterSizes, NtfsCloneTools,
                         testing::Values("clone_c4096", "clone_c512", "clone_c8192", "clone_c65536"));

// The MFT's data in two parts, the second in an extension record: the clone keeps both
// parts, side by side in the new MFT, and the tools accept the volume and see the tree.
TEST(NtfsCloneSplitMft, BothPartsOfTheMftArePlacedTogether) {
  std::string why;
  const fs::path* dir = kvtest::CloneVolumes(why);
  if (dir == nullptr) {
    if (why.rfind("FAIL", 0) == 0) FAIL() << why;
    GTEST_SKIP() << why;
  }
  const fs::path image = *dir / "clone_split.img";
  kvtest::TempDir work;
  kvtest::NtfsCloneRig rig(image, work.path());
  ASSERT_TRUE(rig.ready);
  ASSERT_EQ(rig.Clone(), 0u);
  const fs::path copy = work / "copy.img";
  ASSERT_TRUE(rig.Extract(copy));
  int status = -1;
  const std::string fix = kvtest::RunCapture("ntfsfix -n " + ShellQuoted(copy.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << fix;
  EXPECT_EQ(fix.find("FAILED"), std::string::npos) << fix;
  const std::string resize =
      kvtest::RunCapture("ntfsresize --info --force --no-progress-bar " + ShellQuoted(copy.string()) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << resize;
  EXPECT_EQ(resize.find("ERROR"), std::string::npos) << resize;
  // Two parts, one run each, the second starting where the first ends.
  const std::string info = kvtest::RunCapture("ntfsinfo -v -i 0 " + ShellQuoted(copy.string()) + " 2>/dev/null");
  std::smatch m;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;  // (vcn, lcn)
  static const std::regex run(R"(\n\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s*\n)");
  const std::size_t data = info.find("Dumping attribute $DATA");
  ASSERT_NE(data, std::string::npos) << info;
  std::string rest = info.substr(data, info.find("Dumping attribute $BITMAP") - data);
  EXPECT_NE(rest.find("from mft record 16"), std::string::npos) << rest;
  for (auto it = std::sregex_iterator(rest.begin(), rest.end(), run); it != std::sregex_iterator(); ++it) {
    runs.emplace_back(std::stoull((*it)[1], nullptr, 16), std::stoull((*it)[2], nullptr, 16));
  }
  ASSERT_EQ(runs.size(), 2u) << rest;
  EXPECT_EQ(runs[1].second - runs[0].second, runs[1].first - runs[0].first) << rest;
  kvtest::NtfsMount from(image);
  kvtest::NtfsMount to(copy);
  ASSERT_TRUE(from.mounted());
  ASSERT_TRUE(to.mounted());
  const std::string expected = Digest(from.path(), {});
  EXPECT_NE(expected.find("many/f300.txt"), std::string::npos);
  EXPECT_EQ(Digest(to.path(), {}), expected);
}

}  // namespace
