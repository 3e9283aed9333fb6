// File contents are read after the walk, ascending on the source, whatever order the
// folders hand them over in; each still lands in the clusters the walk gave it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/copy/clone_result.h"
#include "tests/engine/fat/fat_memory_rig.h"

namespace {

using kvtest::FatLayout;
using kvtest::FatVolumeBuilder;
using kvtest::MemoryFatRig;

struct Case {
  const char* name;
  FatLayout layout;
};

class FatForwardRead : public testing::TestWithParam<Case> {};

TEST_P(FatForwardRead, FilesOfInterleavedFoldersAreReadAscendingAndArriveWhole) {
  MemoryFatRig rig(GetParam().layout);
  FatVolumeBuilder& v = rig.volume;
  const std::uint32_t a = v.MakeDirectory(v.Root(), "DIRA       ");
  const std::uint32_t b = v.MakeDirectory(v.Root(), "DIRB       ");
  // Laid out A1 B1 A2 B2 ...: the walk takes all of A before B, so in walk order every
  // file of B lies behind the one read before it. 40 KiB each, farther apart than a gap.
  std::vector<std::vector<std::uint8_t>> data;
  std::uint64_t firstData = ~std::uint64_t{0};
  for (int k = 0; k < 12; ++k) {
    data.push_back(FatVolumeBuilder::Pattern(40 * 1024 + 100 * k, static_cast<std::uint8_t>(k + 1)));
    std::string name = std::string(k % 2 == 0 ? "A" : "B") + std::to_string(k / 2) + "      BIN";
    const std::uint32_t first = v.AddFile(k % 2 == 0 ? a : b, name.c_str(), data.back());
    firstData = std::min(firstData, v.ByteOfCluster(first) / 512);
  }
  ASSERT_EQ(rig.Clone(), CLONE_OK);

  std::size_t fileRequests = 0, backward = 0;
  std::uint64_t end = 0;
  for (const kvtest::DiskCall& r : rig.source.reads) {
    if (r.lba < firstData) continue;
    ++fileRequests;
    if (r.lba < end) ++backward;
    end = r.lba + r.count;
  }
  EXPECT_GT(fileRequests, 0u);
  EXPECT_EQ(backward, 0u) << "of " << fileRequests << " requests into the files";

  for (int k = 0; k < 12; ++k) {
    const auto folder = rig.Find(rig.RootOf(), k % 2 == 0 ? "DIRA       " : "DIRB       ");
    ASSERT_TRUE(folder);
    const std::string name = std::string(k % 2 == 0 ? "A" : "B") + std::to_string(k / 2) + "      BIN";
    const auto entry = rig.Find(rig.ClusterOf(*folder), name.c_str());
    ASSERT_TRUE(entry) << name;
    EXPECT_EQ(rig.FileData(*entry), data[static_cast<std::size_t>(k)]) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Types, FatForwardRead,
                         testing::Values(Case{"Fat16", {16, 8192, 1, 1, 512, 0xF8}},
                                         Case{"Fat32", {32, 140000, 1, 32, 0, 0xF8}}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The check's walk and the copy's read the same folders; a volume mounted nowhere cannot
// change between them, so its folders are read once. A mounted one may, so the copy reads
// them again.
struct FolderCase {
  const char* name;
  std::uint8_t driveLetter;
  std::size_t readsOfEachFolder;
};

class FatFolderReads : public testing::TestWithParam<FolderCase> {};

TEST_P(FatFolderReads, EachFolderIsReadOnceUnlessTheVolumeIsMounted) {
  MemoryFatRig rig({16, 8192, 1, 1, 512, 0xF8});
  FatVolumeBuilder& v = rig.volume;
  // The folders first, so that no file data lies between them for the forward pass to
  // read along.
  std::vector<std::uint32_t> folders;
  std::vector<std::uint64_t> folderSectors;
  for (int k = 0; k < 6; ++k) {
    folders.push_back(v.MakeDirectory(v.Root(), ("DIR" + std::to_string(k) + "       ").c_str()));
    folderSectors.push_back(v.ByteOfCluster(folders.back()) / 512);
  }
  for (int k = 0; k < 6; ++k) {
    v.AddFile(folders[static_cast<std::size_t>(k)], "FILE    BIN",
              FatVolumeBuilder::Pattern(3000, static_cast<std::uint8_t>(k + 1)));
  }
  rig.entry.driveLetter = GetParam().driveLetter;
  ASSERT_EQ(rig.Clone(), CLONE_OK);
  for (const std::uint64_t sector : folderSectors) {
    std::size_t reads = 0;
    for (const kvtest::DiskCall& r : rig.source.reads) reads += r.lba <= sector && sector < r.lba + r.count ? 1 : 0;
    EXPECT_EQ(reads, GetParam().readsOfEachFolder) << GetParam().name << ": folder at sector " << sector;
  }
  for (int k = 0; k < 6; ++k) {
    const auto folder = rig.Find(rig.RootOf(), ("DIR" + std::to_string(k) + "       ").c_str());
    ASSERT_TRUE(folder);
    const auto entry = rig.Find(rig.ClusterOf(*folder), "FILE    BIN");
    ASSERT_TRUE(entry);
    EXPECT_EQ(rig.FileData(*entry), FatVolumeBuilder::Pattern(3000, static_cast<std::uint8_t>(k + 1)));
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, FatFolderReads,
                         testing::Values(FolderCase{"MountedNowhere", 0, 1}, FolderCase{"Mounted", 'E', 2}),
                         [](const testing::TestParamInfo<FolderCase>& i) { return std::string(i.param.name); });

}  // namespace
