// Sources the FAT clone must not trust: tool-made volumes with their FAT or directory
// entries patched into cycles, over-long chains, directories pointing back up the tree,
// cross-linked files and wrong first FAT entries, and one with an unreadable sector in a
// file. Each ends with its result code, without touching anything outside the
// destination partition or anything of the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/fat/fat_clone_rig.h"
#include "tests/engine/fat/fat_tools.h"

namespace {

using kvtest::FatCloneRig;
using kvtest::Mtool;
using kvtest::Quoted;

// Byte-level edits of a volume image, placed by what fsck.fat and mshowfat report.
class ImagePatch {
public:
  // The report is taken once, before any edit, so the offsets used below stay those of the
  // unpatched volume.
  explicit ImagePatch(std::filesystem::path image) : image_(std::move(image)), report_(kvtest::ReadFatReport(image_)) {}

  bool ok() const { return report_.ok; }
  const kvtest::FatReport& report() const { return report_; }
  int bits() const { return static_cast<int>(report_.fatBits); }

  // The value is little-endian: bytes 34 12 give 0x1234. At most 4 bytes fit the buffer, and bytes
  // past the end of the image read as zero.
  std::uint32_t Read(std::uint64_t at, int bytes) const {
    std::ifstream f(image_, std::ios::binary);
    f.seekg(static_cast<std::streamoff>(at));
    std::uint8_t b[4] = {};
    f.read(reinterpret_cast<char*>(b), bytes);
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
  }
  // Opening for both reading and writing keeps the rest of the image; output alone would truncate
  // it. The low byte goes first, as Read expects.
  void Write(std::uint64_t at, std::uint32_t value, int bytes) const {
    std::fstream f(image_, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(at));
    for (int i = 0; i < bytes; ++i) f.put(static_cast<char>(value >> (8 * i)));
  }

  // Entry k of the first FAT, as the FAT type packs it.
  void SetFat(std::uint32_t k, std::uint32_t value) const {
    const std::uint64_t fat = report_.fatStart;
    if (bits() == 12) {
      // Two FAT12 entries share three bytes. Entry 4 is the low 12 bits of the word at byte 6,
      // entry 5 the high 12 bits of the word at byte 7; the four bits left over belong to the
      // neighbour and are put back unchanged.
      const std::uint64_t at = fat + k * 3 / 2;
      const std::uint32_t word = Read(at, 2);
      Write(at, (k & 1) != 0 ? (word & 0x000F) | ((value & 0xFFF) << 4) : (word & 0xF000) | (value & 0xFFF), 2);
    } else if (bits() == 16) {
      Write(fat + k * 2, value, 2);
    } else {
      Write(fat + std::uint64_t{k} * 4, value, 4);
    }
  }
  std::uint32_t EndMark() const { return bits() == 12 ? 0xFFF : bits() == 16 ? 0xFFFF : 0x0FFFFFFF; }

  // Each pair is the first and last cluster of one contiguous stretch, both included: a file in
  // clusters 5, 6 and 7 is {5, 7}.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Runs(const std::string& path) const {
    return kvtest::ClusterRuns(image_, {path})[path];
  }
  std::uint32_t FirstCluster(const std::string& path) const {
    const auto runs = Runs(path);
    return runs.empty() ? 0 : runs.front().first;
  }

  // Where the short entry named name11 (8 + 3 chars, space padded) of a directory lies.
  std::optional<std::uint64_t> FindEntry(const std::string& directory, const char* name11) const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // byte offset, length
    // The root of FAT12 and FAT16 is a fixed area with no chain to follow; on FAT32 it is a
    // cluster chain like any other directory.
    if (directory == "::/" && bits() != 32) {
      ranges.push_back({report_.rootStart, report_.rootEntries * 32});
    } else {
      for (const auto& [first, last] : Runs(directory)) {
        // Data cluster 2 lies at dataStart. With 2048-byte clusters, the run {5, 7} begins (5 - 2)
        // * 2048 = 6144 bytes after it and is 3 * 2048 = 6144 bytes long.
        ranges.push_back({report_.dataStart + (first - 2) * report_.clusterBytes,
                          (std::uint64_t{last} - first + 1) * report_.clusterBytes});
      }
    }
    std::ifstream f(image_, std::ios::binary);
    for (const auto& [at, length] : ranges) {
      std::vector<char> bytes(static_cast<std::size_t>(length));
      f.seekg(static_cast<std::streamoff>(at));
      f.read(bytes.data(), static_cast<std::streamsize>(length));
      for (std::size_t e = 0; e + 32 <= bytes.size(); e += 32) {
        if (std::memcmp(bytes.data() + e, name11, 11) == 0) return at + e;
      }
    }
    return std::nullopt;
  }
  // A directory entry keeps the cluster in two halves, the low 16 bits at byte 26 and the high
  // ones at byte 20. Cluster 0x12345 becomes 0x2345 and 0x0001; on FAT12 and FAT16 the high half
  // is left alone.
  void SetEntryCluster(std::uint64_t entry, std::uint32_t cluster) const {
    Write(entry + 26, cluster & 0xFFFF, 2);
    if (bits() == 32) Write(entry + 20, cluster >> 16, 2);
  }

private:
  std::filesystem::path image_;
  kvtest::FatReport report_;
};

struct SourceCase {
  const char* name;
  int bits;
};

class CorruptFatSource : public ::testing::TestWithParam<SourceCase> {
protected:
  void SetUp() override {
    if (!kvtest::HaveFatTools()) GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
    const std::filesystem::path* trees = kvtest::FatTrees();
    ASSERT_NE(trees, nullptr) << "make_fat_trees.sh failed";
    source_ = work_ / "source.img";
    // The patches go to a copy, because the tests of this suite share the tool-made image. Sparse
    // copying keeps long runs of zeros from taking disk space.
    ASSERT_EQ(kvtest::Run("cp --sparse=always " + Quoted((*trees / (std::string(GetParam().name) + ".img")).string()) +
                          " " + Quoted(source_.string())),
              0);
    patch_.emplace(source_);
    ASSERT_TRUE(patch_->ok());
    ASSERT_EQ(patch_->bits(), GetParam().bits);
  }

  // Clones the patched source; the digest of the source and the destination's
  // surroundings must not change whatever the outcome.
  std::uint32_t Clone(std::uint32_t* prepared = nullptr) {
    const std::string before = kvtest::FileDigest(source_);
    FatCloneRig rig(source_, GetParam().bits, work_.path());
    EXPECT_TRUE(rig.ready);
    const std::uint32_t result = rig.Clone();
    if (prepared != nullptr) *prepared = rig.prepared;
    EXPECT_TRUE(rig.OutsideUntouched());
    badSectors_ = rig.entry.badSectors;
    if (result == CLONE_OK) {
      EXPECT_TRUE(rig.Extract(destination_));
    }
    EXPECT_EQ(kvtest::FileDigest(source_), before);
    return result;
  }

  std::vector<char> FileOf(const std::filesystem::path& image, const std::string& path) {
    const std::filesystem::path out = work_ / "file.out";
    // Removing the last output first means a failed mcopy leaves nothing to read, instead of the
    // previous file's bytes passing for this one.
    std::filesystem::remove(out);
    int status = -1;
    Mtool("mcopy -n", image, Quoted(path) + " " + Quoted(out.string()), &status);
    EXPECT_EQ(status, 0) << path;
    const auto bytes = kvtest::ReadFileBytes(out);
    return {bytes.begin(), bytes.end()};
  }

  // Declared before destination_, whose initialiser uses it: members are built in the order of
  // their declaration.
  kvtest::TempDir work_;
  std::filesystem::path source_;
  std::filesystem::path destination_ = work_ / "destination.img";
  std::optional<ImagePatch> patch_;
  bool badSectors_ = false;
};

TEST_P(CorruptFatSource, CyclicFileChainIsAReadError) {
  const auto runs = patch_->Runs("::/Three whole clusters.bin");
  ASSERT_EQ(runs.size(), 1u);
  // The last cluster's entry names the first, so a run {5, 7} goes 5, 6, 7, 5 and never meets an
  // end mark. The single run asserted above makes these two the ends of the chain.
  patch_->SetFat(runs[0].second, runs[0].first);
  EXPECT_EQ(Clone(), CLONE_READ_ERROR);
}

TEST_P(CorruptFatSource, ChainLongerThanItsFileIsAReadError) {
  const std::uint32_t c = patch_->FirstCluster("::/one_cluster.bin");
  ASSERT_NE(c, 0u);
  const auto spare = static_cast<std::uint32_t>(patch_->report().dataClusters + 1);  // the last cluster, free
  patch_->SetFat(c, spare);
  patch_->SetFat(spare, patch_->EndMark());
  EXPECT_EQ(Clone(), CLONE_READ_ERROR);
}

// A directory entry records no size, so no length tells the walk where the chain should have
// ended.
TEST_P(CorruptFatSource, CyclicDirectoryChainIsAReadError) {
  const auto runs = patch_->Runs("::/many");
  ASSERT_FALSE(runs.empty());
  patch_->SetFat(runs.back().second, runs.front().first);
  EXPECT_EQ(Clone(), CLONE_READ_ERROR);
}

TEST_P(CorruptFatSource, FolderPastTheLastClusterIsAReadErrorBeforeAnythingIsWritten) {
  // mkfs.fat rounds the FAT up to whole sectors, so it has entries for clusters past the
  // data area. With the partition longer than the volume, the first of them has sectors
  // that read like any other: only the volume's own cluster count tells it is no cluster.
  const kvtest::FatReport& r = patch_->report();
  // The 16-bit FAT size at byte 22 is zero on FAT32, which has a 32-bit one at byte 36.
  const std::uint64_t fatSectors = patch_->Read(22, 2) != 0 ? patch_->Read(22, 2) : patch_->Read(36, 4);
  const std::uint64_t fatEntries = fatSectors * 512 * 8 / static_cast<std::uint64_t>(patch_->bits());
  // One past the highest cluster: 100 data clusters are numbered 2 to 101, and 102 is the first
  // number that is none.
  const auto past = static_cast<std::uint32_t>(r.dataClusters + 2);
  ASSERT_LT(past, fatEntries) << "the FAT has no entry past the data area";
  const std::uint64_t pastAt = r.dataStart + (std::uint64_t{past} - 2) * r.clusterBytes;
  ASSERT_EQ(kvtest::Run("truncate -s " + std::to_string(pastAt + r.clusterBytes + (1 << 20)) + " " +
                        Quoted(source_.string())),
            0);
  // The folder's own first cluster is copied there, so the folder would read as sound.
  const std::uint32_t folder = patch_->FirstCluster("::/l1");
  ASSERT_NE(folder, 0u);
  const std::uint64_t folderAt = r.dataStart + (std::uint64_t{folder} - 2) * r.clusterBytes;
  // The flags make skip, seek and count bytes although bs is 512, and notrunc is needed because
  // input and output are the same file.
  ASSERT_EQ(kvtest::Run("dd status=none conv=notrunc bs=512 iflag=skip_bytes,count_bytes oflag=seek_bytes if=" +
                        Quoted(source_.string()) + " of=" + Quoted(source_.string()) + " skip=" +
                        std::to_string(folderAt) + " seek=" + std::to_string(pastAt) +
                        " count=" + std::to_string(r.clusterBytes)),
            0);
  const std::optional<std::uint64_t> entry = patch_->FindEntry("::/", "L1         ");
  ASSERT_TRUE(entry);
  patch_->SetEntryCluster(*entry, past);
  patch_->SetFat(past, patch_->EndMark());

  const std::string before = kvtest::FileDigest(source_);
  // The steps of Clone() are spelled out here because the test needs the rig itself afterwards,
  // for the fault text and the destination's sectors.
  FatCloneRig rig(source_, GetParam().bits, work_.path());
  ASSERT_TRUE(rig.ready);
  ASSERT_GT(rig.length * 512, pastAt + r.clusterBytes) << "the cluster lies inside the partition";
  EXPECT_EQ(rig.Clone(), CLONE_READ_ERROR);
  EXPECT_EQ(rig.prepared, CLONE_READ_ERROR);
  EXPECT_NE(rig.process.structureFault.find("outside the volume"), std::string::npos) << rig.process.structureFault;
  EXPECT_TRUE(rig.OutsideUntouched());
  EXPECT_EQ(kvtest::FileDigest(source_), before);
  // Refused while preparing: the destination partition still holds only its old content.
  std::vector<std::uint8_t> sectors(2048 * 512);
  // Blocks of 1 MiB, the last one shorter: a length of 5000 sectors is read as 2048, 2048 and 904.
  for (std::uint64_t at = 0; at < rig.length; at += 2048) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(2048, rig.length - at));
    ASSERT_TRUE(rig.destination->Read(FatCloneRig::kStart + at, sectors.data(), n));
    ASSERT_TRUE(std::all_of(sectors.begin(), sectors.begin() + std::ptrdiff_t{n} * 512,
                            [](std::uint8_t b) { return b == FatCloneRig::kOldContent; }))
        << "written near LBA " << at;
  }
}

TEST_P(CorruptFatSource, DirectoryPointingToAnAncestorIsInconsistent) {
  const std::optional<std::uint64_t> entry = patch_->FindEntry("::/l1/Level two", "L3         ");
  ASSERT_TRUE(entry);
  // The third folder now leads back to l1, which holds it, so following folders blindly would go
  // round without end. The cluster itself is a real folder with a readable chain.
  patch_->SetEntryCluster(*entry, patch_->FirstCluster("::/l1"));
  EXPECT_EQ(Clone(), CLONE_FORMAT_ERROR);
}

TEST_P(CorruptFatSource, CrossLinkedFilesEachGetTheirOwnCopy) {
  const std::optional<std::uint64_t> entry = patch_->FindEntry("::/", "KEEP2      ");
  ASSERT_TRUE(entry);
  patch_->SetEntryCluster(*entry, patch_->FirstCluster("::/keep1"));
  // Only the cluster was changed, so keep2 reads as keep1's data up to keep2's own size; the
  // comparison below needs both to be 2000 bytes.
  const std::vector<char> shared = FileOf(source_, "::/keep1");
  ASSERT_EQ(shared.size(), 2000u);
  ASSERT_EQ(Clone(), CLONE_OK);
  std::string report;
  // fsck.fat reports clusters shared by two files, so a clean result shows that the two copies are
  // separate.
  EXPECT_TRUE(kvtest::FsckClean(destination_, &report)) << report;
  EXPECT_EQ(FileOf(destination_, "::/keep1"), shared);
  EXPECT_EQ(FileOf(destination_, "::/keep2"), shared);
  EXPECT_NE(patch_->FirstCluster("::/keep1"), kvtest::ClusterRuns(destination_, {"::/keep2"})["::/keep2"].at(0).first);
}

TEST_P(CorruptFatSource, WrongFirstFatEntriesStopThePreparation) {
  // FAT32 reports an inconsistent structure, FAT12/16 a read error.
  const std::uint32_t expected = GetParam().bits == 32 ? CLONE_FORMAT_ERROR : CLONE_READ_ERROR;
  patch_->SetFat(0, 0);
  std::uint32_t prepared = 0;
  EXPECT_EQ(Clone(&prepared), expected);
  EXPECT_EQ(prepared, expected);
  // Entry 1 of a volume the system did not unmount cleanly.
  patch_->SetFat(0, patch_->EndMark() - 7);
  // The shift clears the top bit of the mark, giving 0x7FFF on FAT16 and 0x07FFFFFF on FAT32,
  // where those types keep the clean-unmount flag. FAT12 has no such flag and gets a value just
  // below its lowest end mark, 0xFF8.
  patch_->SetFat(1, GetParam().bits == 12 ? 0xFF7 : patch_->EndMark() >> 1);
  EXPECT_EQ(Clone(&prepared), expected);
  EXPECT_EQ(prepared, expected);
}

TEST_P(CorruptFatSource, UnreadableSectorInAFileArrivesAsZeros) {
  const auto runs = patch_->Runs("::/Three whole clusters.bin");
  ASSERT_EQ(runs.size(), 1u);
  const kvtest::FatReport& r = patch_->report();
  // The second sector of the file's second cluster.
  const std::uint64_t inFile = r.clusterBytes + 512;
  // The file is one run, so an offset in it can be added to its start. With 2048-byte clusters and
  // first cluster 5, the sector is (6144 + 2560) / 512 = 17 past the start of the data.
  const std::uint64_t lba = (r.dataStart + (runs[0].first - 2) * r.clusterBytes + inFile) / 512;
  // Read with mtools from the image, which stays readable; the fault is set only on the rig's
  // source disk.
  std::vector<char> expected = FileOf(source_, "::/Three whole clusters.bin");
  ASSERT_GE(expected.size(), inFile + 512);
  std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(inFile), 512, '\0');

  FatCloneRig rig(source_, GetParam().bits, work_.path());
  ASSERT_TRUE(rig.ready);
  rig.source->Faults().unreadable.push_back({lba, lba});
  ASSERT_EQ(rig.Clone(), CLONE_OK);
  EXPECT_TRUE(rig.entry.badSectors);
  EXPECT_TRUE(rig.OutsideUntouched());
  ASSERT_TRUE(rig.Extract(destination_));
  std::string report;
  EXPECT_TRUE(kvtest::FsckClean(destination_, &report)) << report;
  EXPECT_EQ(FileOf(destination_, "::/Three whole clusters.bin"), expected);
  EXPECT_EQ(FileOf(destination_, "::/one_cluster.bin"), FileOf(source_, "::/one_cluster.bin"));
}

INSTANTIATE_TEST_SUITE_P(Volumes, CorruptFatSource,
                         ::testing::Values(SourceCase{"fat12", 12}, SourceCase{"fat16", 16},
                                           SourceCase{"fat32_512", 32}),
                         [](const auto& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
