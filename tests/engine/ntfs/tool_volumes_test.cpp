// Volumes made by mkntfs and filled through the ntfs-3g driver (tests/fixtures/
// make_ntfs_volumes.sh), read through the copy process's source channel: records, file
// names from the index walk, run lists and file contents must be what the NTFS tools
// report for the same volume.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/byte_order.h"
#include "base/utf8_text.h"
#include "engine/copy/drive_kestovar_process.h"
#include "engine/ntfs/ntfs_file_name.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_index.h"
#include "engine/ntfs/ntfs_index_node.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_log_file.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/ntfs_result.h"
#include "os/sim/devices/image_disk.h"
#include "tests/engine/ntfs/ntfs_tool_volumes.h"
#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Listing = std::set<std::pair<std::uint64_t, std::string>>;

// `ntfsls` of a folder: (record, name) of every entry but "." and "..".
Listing ToolListing(const fs::path& image, const std::string& path) {
  // The listing comes back as a set, so the order in which the tool prints entries does not matter
  // to a comparison, and a repeated pair of record and name counts once.
  const std::string text = kvtest::RunCapture("ntfsls -a -s -i -p '" + path + "' '" + image.string() + "'");
  Listing out;
  std::istringstream lines(text);
  std::string line;
  // Exactly one space is taken as the separator after the number, so a name that starts with
  // spaces keeps them. Lines of another shape, such as messages, are passed over.
  static const std::regex entry(R"(^\s*(\d+) (.+)$)");
  std::smatch m;
  while (std::getline(lines, line)) {
    if (!std::regex_match(line, m, entry)) continue;
    if (m[2] == "." || m[2] == "..") continue;
    out.insert({std::stoull(m[1]), m[2]});
  }
  return out;
}

// All three numbers are in clusters. The defaulted comparison lets whole vectors of runs be
// compared, so a difference in the split into runs fails a test even when the same clusters are
// covered.
struct ToolRun {
  std::uint64_t vcn, length;
  std::uint64_t lcn;  // kSparseStart for a hole
  bool operator==(const ToolRun&) const = default;
};

// `ntfsinfo -v` of a file: the runs of its unnamed data attribute over all its parts.
std::vector<ToolRun> ToolRuns(const fs::path& image, std::uint64_t record, std::uint64_t* dataSize) {
  // Runs are collected in a map keyed by VCN, which puts the parts of a split attribute in file
  // order whatever order the tool prints them in.
  const std::string text = kvtest::RunCapture("ntfsinfo -v -i " + std::to_string(record) + " '" + image.string() + "'");
  std::map<std::uint64_t, ToolRun> runs;
  std::istringstream lines(text);
  std::string line;
  bool inData = false;
  static const std::regex run(R"(^\s+0x([0-9a-f]+)\s+(0x[0-9a-f]+|<HOLE>|<RL_NOT_MAPPED>)\s+0x([0-9a-f]+)\s*$)");
  static const std::regex size(R"(^\s+Data size:\s+(\d+))");
  std::smatch m;
  while (std::getline(lines, line)) {
    // The header line of an attribute opens or closes the section; the lines after it belong to
    // that attribute until the next header.
    if (line.rfind("Dumping attribute", 0) == 0) inData = line.find("$DATA") != std::string::npos;
    // A name length other than 0 means a named stream, whose runs also start at VCN 0 and would
    // overwrite those of the unnamed data in the map.
    if (line.find("Name length:") != std::string::npos && line.find(" 0 (") == std::string::npos) inData = false;
    if (!inData) continue;
    // The size is taken only while the caller's value is still 0, so the caller must start it at
    // 0, and the first nonzero size found is the one kept.
    if (std::regex_search(line, m, size) && dataSize != nullptr && *dataSize == 0) *dataSize = std::stoull(m[1]);
    if (!std::regex_match(line, m, run) || m[2] == "<RL_NOT_MAPPED>") continue;
    const std::uint64_t vcn = std::stoull(m[1], nullptr, 16);
    // For a line with 0x10, 0x2a and 0x8 this gives VCN 16, LCN 42 and length 8; substr drops the
    // 0x before the hex digits are read.
    const std::uint64_t lcn = m[2] == "<HOLE>" ? kSparseStart : std::stoull(m[2].str().substr(2), nullptr, 16);
    runs[vcn] = {vcn, std::stoull(m[3], nullptr, 16), lcn};
  }
  std::vector<ToolRun> out;
  for (const auto& [vcn, r] : runs) out.push_back(r);
  return out;
}

// An extent has no VCN of its own, so it is summed from the lengths before it: lengths 8 and 4
// give VCNs 0 and 8. Holes must be counted too, or each run after one would shift.
std::vector<ToolRun> OurRuns(const ExtentList& extents) {
  std::vector<ToolRun> out;
  std::uint64_t vcn = 0;
  for (const Extent& e : extents.extents()) {
    out.push_back({vcn, e.length, e.start});
    vcn += e.length;
  }
  return out;
}

// The output goes through a file, so binary content with zero bytes arrives whole. The bytes are
// in memory before dir leaves scope.
std::vector<std::uint8_t> ToolContent(const fs::path& image, std::uint64_t record) {
  kvtest::TempDir dir;
  const fs::path file = dir / "content";
  kvtest::Run("ntfscat -i " + std::to_string(record) + " '" + image.string() + "' >'" + file.string() +
              "' 2>/dev/null");
  return kvtest::ReadFileBytes(file);
}

// One volume opened the way the copy process opens its source.
struct OpenVolume {
  // The order of the members matters, as they are destroyed from last to first: volume goes before
  // the process it was built on, and process, whose source is bound to disk, goes before disk.
  fs::path image;
  std::unique_ptr<clImageDisk> disk;
  clDriveKestovarProcess process;
  std::unique_ptr<clNtfsProcessVolume> volume;
  NtfsBootFacts facts;
};

// The parameter is the image's name without its extension. The steps of SetUp depend on each
// other: the geometry is parsed from the source's boot sector, and the facts it yields give the
// cluster where the MFT starts. A failed step ends SetUp before the next one uses its result.
class NtfsToolVolume : public testing::TestWithParam<const char*> {
protected:
  void SetUp() override {
    std::string why;
    const fs::path* dir = kvtest::NtfsVolumes(why);
    if (dir == nullptr) {
      // Only a reason that starts with FAIL counts as an error; any other one, such as tools that
      // cannot be used here, skips the test.
      if (why.rfind("FAIL", 0) == 0) FAIL() << why;
      GTEST_SKIP() << why;
    }
    v.image = *dir / (std::string(GetParam()) + ".img");
    v.disk = clImageDisk::Open(v.image.string(), 512, 1, true);
    ASSERT_TRUE(v.disk);
    v.process.source = std::make_unique<clCloneDiskDriveRead>();
    clCloneDiskDriveRead& source = *v.process.source;
    source.Bind(v.disk.get(), 0, v.disk->GetSectorCount());
    ASSERT_TRUE(source.Open());
    ASSERT_EQ(LoadNtfsGeometry(source.bootSector, source.geometry, &v.facts), 0u);
    ASSERT_EQ(LoadMftExtents(source, v.facts.mftCluster), NTFS_OK);
    v.volume = std::make_unique<clNtfsProcessVolume>(v.process, source);
  }

  std::uint32_t ClusterBytes() const { return v.process.source->geometry.clusterBytes; }

  // The folder's entries as our index walk finds them, with the index itself.
  Listing WalkFolder(std::uint64_t record, NtfsIndex& index, LoadedFile& file, std::uint32_t* depth) {
    // The checks here are EXPECT ones because a gtest ASSERT can only stand in a function that
    // returns void. The index and the file belong to the caller, who can examine them after the
    // walk.
    Listing out;
    EXPECT_EQ(LoadFile(*v.volume, record, file), NTFS_OK);
    EXPECT_EQ(LoadIndex(*v.volume, file, u"$I30", index), NTFS_OK);
    const auto walk = [&](std::span<std::uint8_t> node, bool root) {
      NtfsIndexEntries entries(node);
      std::span<std::uint8_t> entry;
      while (entries.Next(entry)) {
        // Flag 0x01 means the entry points to a child node. This is tested before the end entry is
        // skipped, because the end entry can have a child as well.
        if (root && (EntryFlags(entry) & 0x01) != 0 && depth != nullptr) *depth = 2;
        // Flag 0x02 marks the end entry of a node, which has no file name to parse.
        if ((EntryFlags(entry) & 0x02) != 0) continue;
        NtfsFileName name;
        EXPECT_TRUE(ParseFileName(EntryKey(entry), name));
        EXPECT_EQ(name.parent, file.reference);
        // Name space 2 is the short DOS name, a second entry for a file that is already listed
        // under its long name.
        if (name.nameSpace == 2 || name.name == u".") continue;
        // The low 48 bits of a reference are the record number and the high 16 its sequence
        // number: 0x0005000000000040 is record 0x40.
        out.insert({EntryReference(entry) & 0xFFFFFFFFFFFF, Utf16ToUtf8(name.name)});
      }
      EXPECT_EQ(entries.result(), NTFS_OK);
    };
    walk(index.RootNode(), true);
    // The blocks are taken by number instead of by descending the tree, which is enough because
    // the set does the sorting. Blocks not in use are left out, since their contents are no part
    // of the index.
    for (std::uint32_t k = 0; k < index.blockCount; ++k) {
      if (index.BlockInUse(k)) walk(index.BlockNode(k), false);
    }
    return out;
  }

  // A missing name fails the test without stopping it, and the 0 returned is the record of the MFT
  // itself.
  std::uint64_t RecordOf(const Listing& listing, const std::string& name) {
    for (const auto& [record, n] : listing) {
      if (n == name) return record;
    }
    ADD_FAILURE() << "no " << name;
    return 0;
  }

  OpenVolume v;
};

TEST_P(NtfsToolVolume, MftExtentsAndRecordCountAreTheTools) {
  std::uint64_t dataSize = 0;
  EXPECT_EQ(OurRuns(v.process.source->mftExtents), ToolRuns(v.image, 0, &dataSize));
  // Record 0 describes the MFT, so its data size gives the number of records: 2097152 bytes in
  // records of 1024 make 2048.
  EXPECT_EQ(v.process.source->mftRecordCount, dataSize / v.process.source->geometry.mftRecordBytes);
  EXPECT_GT(v.process.source->mftRecordCount, 2000u);
}

TEST_P(NtfsToolVolume, EveryFolderListsWhatTheToolLists) {
  NtfsIndex rootIndex;
  LoadedFile root;
  const Listing top = WalkFolder(5, rootIndex, root, nullptr);
  EXPECT_EQ(root.reference & 0xFFFFFFFFFFFF, 5u);
  EXPECT_EQ(top, ToolListing(v.image, "/"));
  for (const char* folder : {"many", "links", "few"}) {
    NtfsIndex index;
    LoadedFile file;
    // WalkFolder only raises the depth to 2 when a root entry has a child, so the value for a flat
    // folder must be set here.
    std::uint32_t depth = 1;
    const Listing ours = WalkFolder(RecordOf(top, folder), index, file, &depth);
    EXPECT_EQ(ours, ToolListing(v.image, std::string("/") + folder)) << folder;
    if (std::string(folder) == "many") {
      EXPECT_EQ(ours.size(), 2002u);
      EXPECT_EQ(depth, 2u);
      EXPECT_GE(index.blockCount, 2u);
    }
  }
}

TEST_P(NtfsToolVolume, IndexBlocksCarryVcnsInTheVolumesUnitsAndGoBackToDiskUnchanged) {
  NtfsIndex rootIndex;
  LoadedFile root;
  const Listing top = WalkFolder(5, rootIndex, root, nullptr);
  NtfsIndex index;
  LoadedFile many;
  WalkFolder(RecordOf(top, "many"), index, many, nullptr);
  const std::uint32_t cluster = ClusterBytes();
  // Byte 12 of the index root's value holds the clusters per index block.
  EXPECT_EQ(index.root.value()[12], IndexClustersPerRecord(index.recordBytes, cluster));
  ExtentList extents;
  ASSERT_EQ(AttributeExtents(many, 0xA0, u"$I30", cluster, v.volume->VolumeClusters(), extents), NTFS_OK);
  NtfsData raw;
  // This second read goes around the loaded index and gives the blocks as they lie on the disk, to
  // be compared with the rebuilt ones.
  ASSERT_EQ(ReadMetaData(*v.volume, extents, index.allocation.allocated, index.allocation.allocated, raw), NTFS_OK);
  std::vector<std::uint8_t> out(index.recordBytes);
  std::uint32_t inUse = 0;
  for (std::uint32_t k = 0; k < index.blockCount; ++k) {
    if (index.BlockInUse(k)) {
      ++inUse;
      // NTFS counts these VCNs in clusters when a block is at least one cluster long, else in
      // units of 512 bytes. A 4096-byte block number 3 is thus at 24 with 512-byte clusters, at 3
      // with 4096 and at 24 with 65536.
      EXPECT_EQ(le64(index.Block(k), 16), IndexBlockVcn(k, index.recordBytes, cluster)) << k;
    }
    ASSERT_TRUE(CopyIndexBlockProtected(index, k, out));
    // The cast makes the product as wide as size_t before it is used as an offset.
    const auto disk = raw.all().subspan(std::size_t{k} * index.recordBytes, index.recordBytes);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), disk.begin())) << k;
  }
  // Block 0 has VCN 0 in either unit, so a second block is needed to tell them apart.
  EXPECT_GE(inUse, 2u);
}

TEST_P(NtfsToolVolume, FileExtentsAndContentsAreTheTools) {
  NtfsIndex rootIndex;
  LoadedFile root;
  const Listing top = WalkFolder(5, rootIndex, root, nullptr);
  NtfsIndex linksIndex;
  LoadedFile links;
  const Listing linked = WalkFolder(RecordOf(top, "links"), linksIndex, links, nullptr);
  const std::pair<std::uint64_t, const char*> files[] = {{RecordOf(top, "frag.bin"), "frag.bin"},
                                                         {RecordOf(top, "big.bin"), "big.bin"},
                                                         {RecordOf(top, "sparse.bin"), "sparse.bin"},
                                                         {RecordOf(linked, "base"), "links/base"}};
  for (const auto& [record, name] : files) {
    LoadedFile file;
    ASSERT_EQ(LoadFile(*v.volume, record, file), NTFS_OK) << name;
    NtfsData data;
    ASSERT_EQ(ReadAttributeValue(*v.volume, file, 0x80, u"", data), NTFS_OK) << name;
    const std::vector<std::uint8_t> tool = ToolContent(v.image, record);
    EXPECT_EQ(data.size, tool.size()) << name;
    // With both ends given, std::equal compares the lengths first and does not read past the
    // shorter one.
    EXPECT_TRUE(std::equal(tool.begin(), tool.end(), data.bytes().begin(), data.bytes().end())) << name;
    ExtentList extents;
    const std::uint32_t found = AttributeExtents(file, 0x80, u"", ClusterBytes(), v.volume->VolumeClusters(), extents);
    if (FindPart(file, 0x80, u"", 0) == nullptr) {
      EXPECT_STREQ(name, "links/base");  // resident data has no extents
      EXPECT_EQ(found, NTFS_INVALID);
      continue;
    }
    ASSERT_EQ(found, NTFS_OK) << name;
    std::uint64_t dataSize = 0;
    EXPECT_EQ(OurRuns(extents), ToolRuns(v.image, record, &dataSize)) << name;
    EXPECT_EQ(extents.byteLength, dataSize) << name;
    const std::string which = name;
    if (which == "frag.bin") {
      EXPECT_GT(extents.count(), 25u);
    } else if (which == "sparse.bin") {
      const auto all = extents.extents();
      EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Extent& e) { return e.sparse(); }));
    }
  }
  // The hard-linked file keeps its names in extension records named by its attribute list.
  LoadedFile base;
  ASSERT_EQ(LoadFile(*v.volume, RecordOf(linked, "base"), base), NTFS_OK);
  EXPECT_GE(base.extensions.size(), 3u);
  std::uint32_t names = 0;
  // Type 0x30 is a file name. The count runs over the attributes of the base record and its
  // extensions together.
  for (const LoadedAttribute& a : base.attributes) names += a.attribute.type() == 0x30 ? 1 : 0;
  EXPECT_EQ(names, 61u);
}

TEST_P(NtfsToolVolume, EveryBaseRecordInUseLoads) {
  LoadedFile mft;
  ASSERT_EQ(LoadFile(*v.volume, 0, mft), NTFS_OK);
  NtfsData bitmap;
  ASSERT_EQ(ReadAttributeValue(*v.volume, mft, 0xB0, u"", bitmap), NTFS_OK);
  std::uint32_t files = 0, extensions = 0;
  for (std::uint32_t k = 0; k < v.process.source->mftRecordCount && k / 8 < bitmap.size; ++k) {
    // Record k is bit k % 8 of byte k / 8: record 10 is bit 2 of byte 1.
    if ((bitmap.bytes()[k / 8] >> (k % 8) & 1) == 0) continue;
    RecordHolder record;
    ASSERT_EQ(ReadMftRecord(*v.volume, k, record), NTFS_OK) << k;
    // Offset 32 holds the reference to the base record. It is 0 in a base record; an extension
    // record is only part of another file and is not loaded by itself.
    if (le64(record.bytes(), 32) != 0) {
      ++extensions;
      continue;
    }
    LoadedFile file;
    ASSERT_EQ(LoadFile(*v.volume, k, file), NTFS_OK) << k;
    ++files;
  }
  EXPECT_GT(files, 2000u);
  EXPECT_GT(extensions, 3u);
}

TEST_P(NtfsToolVolume, TheFreshLogIsLeftAsItIs) {
  LoadedFile log;
  ASSERT_EQ(LoadFile(*v.volume, 2, log), NTFS_OK);
  NtfsData data;
  ASSERT_EQ(ReadAttributeValue(*v.volume, log, 0x80, u"", data), NTFS_OK);
  ASSERT_GE(data.size, 0x4000u);
  // The patch works in place on the same buffer, so a copy is needed to show that a refusal
  // changes no byte.
  const std::vector<std::uint8_t> before(data.bytes().begin(), data.bytes().end());
  EXPECT_EQ(PatchLogFileRestart(data.bytes()), NTFS_INVALID);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), data.bytes().begin()));
}

INSTANTIATE_TEST_SUITE_P(Clusters, NtfsToolVolume, testing::Values("ntfs_c512", "ntfs_c4096", "ntfs_c65536"));

}  // namespace
