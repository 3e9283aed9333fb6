// The metadata snapshot against a hand-built volume: what is captured, what is left out,
// and index files that do not describe their data file.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_volume.h"
#include "engine/snapshot/snapshot_files.h"
#include "engine/snapshot/system_snapshot.h"
#include "os/file.h"
#include "os/sim/sim_machine.h"
#include "tests/engine/volume/boot_sector_builder.h"
#include "tests/engine/ntfs/ntfs_builder.h"

namespace {

using namespace kvtest::ntfsb;

constexpr char kFolder[] = "C:\\Snap";
constexpr std::uint64_t kBitmapCluster = 100;  // then a hole, then kBitmapCluster + 2
constexpr std::uint64_t kIndexCluster = 200;
constexpr std::uint64_t kListCluster = 210;
constexpr std::uint64_t kDataCluster = 220;
// 4096 / 512 = 8. Snapshot records and reads count in sectors, the run lists in clusters.
constexpr std::uint64_t kSectorsPerCluster = MemoryVolume::kClusterBytes / 512;

// Record 0 with the MFT and a bitmap of three clusters whose middle one is sparse; record
// 1 in use with an index allocation, an attribute list and file data.
void BuildVolume(MemoryVolume& v) {
  kvtest::NtfsBootFields boot;
  boot.mftCluster = MemoryVolume::kMftCluster;
  v.bootSector = kvtest::NtfsBoot(boot);
  // The boot sector states one sector less than the partition has, because NTFS keeps the last one
  // for its backup boot sector.
  put64(v.bootSector, 40, v.geometry.totalSectors - 1);

  RecordFixture mft;
  mft.number = 0;
  mft.attributes.push_back(Resident(0x10, u"", Bytes(48, 0)));
  NonResidentAttributeFixture data;
  // 16 clusters of 4096 bytes hold 64 records of 1024 bytes, the count the capture test expects to
  // find in the channel.
  data.highest = 15;
  data.runs = WideRuns({{16, MemoryVolume::kMftCluster}});
  data.allocated = data.dataSize = data.initialized = 16 * 4096;
  mft.attributes.push_back(NonResident(data));
  NonResidentAttributeFixture bitmap;
  bitmap.type = 0xB0;
  bitmap.highest = 2;
  bitmap.runs = WideRuns({{1, kBitmapCluster}, {1, kSparse}, {1, kBitmapCluster + 2}});
  bitmap.allocated = bitmap.dataSize = bitmap.initialized = 3 * 4096;
  mft.attributes.push_back(NonResident(bitmap));
  v.PutRecord(mft);

  RecordFixture file;
  file.number = 1;
  NonResidentAttributeFixture index;
  index.type = 0xA0;
  index.name = u"$I30";
  index.highest = 0;
  index.runs = WideRuns({{1, kIndexCluster}});
  index.allocated = index.dataSize = index.initialized = 4096;
  // The copies keep the one-cluster sizes of the index, so only type, name and runs are set anew.
  // The name must be cleared here, before content is copied from list.
  NonResidentAttributeFixture list = index;
  list.type = 0x20;
  list.name = u"";
  list.runs = WideRuns({{1, kListCluster}});
  NonResidentAttributeFixture content = list;
  content.type = 0x80;
  content.runs = WideRuns({{1, kDataCluster}});
  file.attributes = {NonResident(list), NonResident(index), NonResident(content)};
  v.PutRecord(file);

  // Each cluster gets a fill byte that differs from its neighbours', and the clusters used by the
  // attributes all differ from one another, so a read from the wrong place shows. The bitmap's
  // first cluster must be overwritten after this loop, or its fill would mark unwritten records as
  // in use.
  for (std::uint64_t c = kBitmapCluster; c < kDataCluster + 1; ++c) {
    std::memset(v.Cluster(c), static_cast<int>(0x40 + c % 64), MemoryVolume::kClusterBytes);
  }
  // Records 0 and 1 in use.
  std::memset(v.Cluster(kBitmapCluster), 0, MemoryVolume::kClusterBytes);
  // Bit n stands for record n. The remaining bits stay clear because records 2 to 63 are not
  // written by this function.
  v.Cluster(kBitmapCluster)[0] = 0x03;
}

class SnapshotCapture : public testing::Test {
protected:
  void SetUp() override {
    // The reset comes first, so the folder is made on the fresh machine and files of an earlier
    // test are gone.
    os::sim::ResetMachine();
    os::sim::MakeFolder(kFolder);
    BuildVolume(volume);
    snapshot.SetFiles(kFolder);
  }

  // Reads the sectors straight from the volume, as the reference for what the snapshot returns.
  std::vector<std::uint8_t> Live(std::uint64_t sector, std::uint32_t count) {
    std::vector<std::uint8_t> out(std::size_t{count} * 512);
    EXPECT_TRUE(volume.ReadData(sector, out, count));
    return out;
  }

  MemoryVolume volume;
  clSystemSnapshot snapshot;
};

TEST_F(SnapshotCapture, RecordsEveryDataRunOfTheMetadataAndNothingElse) {
  ASSERT_TRUE(snapshot.CaptureMetadata(volume, nullptr));
  // Capturing writes the files; the records and reads below come from the index that is opened
  // here.
  ASSERT_TRUE(snapshot.OpenSnapshot(512));
  struct Piece {
    std::uint64_t cluster, clusters;
  };
  // In capture order: the MFT, the bitmap's two data runs, then record 1's list and index.
  const std::vector<Piece> expected = {{MemoryVolume::kMftCluster, 16},
                                       {kBitmapCluster, 1},
                                       {kBitmapCluster + 2, 1},
                                       {kListCluster, 1},
                                       {kIndexCluster, 1}};
  const auto records = snapshot.Records();
  ASSERT_EQ(records.size(), expected.size());
  std::uint64_t offset = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(records[k].firstSector, expected[k].cluster * kSectorsPerCluster);
    EXPECT_EQ(records[k].sectors, expected[k].clusters * kSectorsPerCluster);
    // Pieces lie in the data file back to back in capture order: the MFT at 0, then 65536, 69632,
    // 73728 and 77824.
    EXPECT_EQ(records[k].dataOffset, offset);
    offset += records[k].sectors * 512ull;
    std::vector<std::uint8_t> read(records[k].sectors * 512ull);
    ASSERT_TRUE(snapshot.ReadFromSnapshot(records[k].firstSector, read, records[k].sectors, 512));
    EXPECT_EQ(read, Live(records[k].firstSector, records[k].sectors));
  }
  const os::Handle data = snapshot_files::OpenForRead(snapshot.dataFile);
  // The file ends with the last piece, at 20 clusters or 81920 bytes, so nothing beyond the
  // expected pieces was stored.
  EXPECT_EQ(snapshot_files::Size(data), static_cast<std::int64_t>(offset));
  snapshot_files::Close(data);
  // The channel now knows its MFT, and its own layout is what it was.
  EXPECT_EQ(volume.mftRecordCount, 64u);
  EXPECT_EQ(volume.geometry.clusterBytes, MemoryVolume::kClusterBytes);
}

TEST_F(SnapshotCapture, WhatWasNotCapturedCannotBeRead) {
  ASSERT_TRUE(snapshot.CaptureMetadata(volume, nullptr));
  ASSERT_TRUE(snapshot.OpenSnapshot(512));
  // Sixteen sectors are more than any request below asks for, so no refusal comes from a short
  // buffer.
  std::vector<std::uint8_t> buffer(16 * 512);
  const std::uint64_t bitmap = kBitmapCluster * kSectorsPerCluster;
  struct Case {
    const char* what;
    std::uint64_t sector;
    std::uint32_t count;
  };
  // The second request begins in the last captured sector of cluster 100 and is refused as a
  // whole, not cut short. In the last one, sector plus count wraps to 0, so a plain comparison of
  // end sectors would go wrong.
  const Case refused[] = {
      {"where the bitmap's sparse cluster would lie", bitmap + kSectorsPerCluster, 1},
      {"a request running from a piece into the hole", bitmap + kSectorsPerCluster - 1, 2},
      {"file data", kDataCluster * kSectorsPerCluster, 1},
      {"the boot sector", 0, 1},
      {"the last sector a 64-bit count reaches", ~std::uint64_t{0}, 1},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(snapshot.ReadFromSnapshot(c.sector, buffer, c.count, 512)) << c.what;
  }
  // Through the metadata reader the hole is zeros and the runs are the volume's.
  ExtentList extents;
  ASSERT_TRUE(extents.Allocate(3));
  ASSERT_TRUE(extents.Add(kBitmapCluster, 1));
  ASSERT_TRUE(extents.Add(kSparseStart, 1));
  ASSERT_TRUE(extents.Add(kBitmapCluster + 2, 1));
  // Sends the metadata reads of a volume to the snapshot and leaves the rest of clNtfsVolume as it
  // is. The snapshot has no data for the hole, so ReadMetaSectors has to supply those zeros
  // itself; asking for the sectors would make the read fail.
  class SnapshotVolume : public clNtfsVolume {
  public:
    SnapshotVolume(clCustomDriveRead& source, clSystemSnapshot& s) : clNtfsVolume(source), s_(s) {}
    bool ReadMeta(std::uint64_t sector, std::span<std::uint8_t> b, std::uint32_t count) override {
      return s_.ReadFromSnapshot(sector, b, count, 512);
    }
    clSystemSnapshot& s_;
  } through(volume, snapshot);
  std::vector<std::uint8_t> read(3 * MemoryVolume::kClusterBytes);
  ASSERT_TRUE(ReadMetaSectors(through, extents, read, 0, 3 * kSectorsPerCluster));
  // The middle cluster keeps these zeros; the copies below fill just the first and the third.
  std::vector<std::uint8_t> expected(read.size(), 0);
  std::memcpy(expected.data(), volume.Cluster(kBitmapCluster), MemoryVolume::kClusterBytes);
  std::memcpy(expected.data() + 2 * MemoryVolume::kClusterBytes, volume.Cluster(kBitmapCluster + 2),
              MemoryVolume::kClusterBytes);
  EXPECT_EQ(read, expected);
}

TEST_F(SnapshotCapture, ABrokenInUseRecordOrAnUnreadableVolumeGivesNoSnapshot) {
  {
    MemoryVolume broken;
    BuildVolume(broken);
    // This spoils the FILE magic of a record that the bitmap marks as in use. Its attributes
    // cannot be known, so the capture must fail instead of passing over it.
    broken.RecordAt(1)[0] = 'X';
    EXPECT_FALSE(snapshot.CaptureMetadata(broken, nullptr));
  }
  {
    MemoryVolume noBitmap;
    BuildVolume(noBitmap);
    // The bitmap's type changed to one nobody reads.
    RecordFixture mft;
    // The new record 0 gets this attribute and the MFT's data but no attribute of type 0xB0, so
    // nothing says which records are in use.
    mft.attributes.push_back(Resident(0x10, u"", Bytes(48, 0)));
    NonResidentAttributeFixture data;
    data.highest = 15;
    data.runs = WideRuns({{16, MemoryVolume::kMftCluster}});
    data.allocated = data.dataSize = data.initialized = 16 * 4096;
    mft.attributes.push_back(NonResident(data));
    noBitmap.PutRecord(mft);
    EXPECT_FALSE(snapshot.CaptureMetadata(noBitmap, nullptr));
  }
  volume.failReads = true;
  EXPECT_FALSE(snapshot.CaptureMetadata(volume, nullptr));
  // Neither the failed capture just above nor the earlier ones may leave files that open as a
  // snapshot.
  EXPECT_FALSE(snapshot.OpenSnapshot(512));
}

// Index files written by hand next to a data file of 4 sectors.
TEST_F(SnapshotCapture, AnIndexThatDoesNotDescribeItsDataFileIsRefused) {
  // ASSERT macros return from the lambda alone, which is why it returns nothing, and the test
  // carries on after such a failure. The old file is removed before CreateNew makes it again;
  // Remove also succeeds when there is no file, as on the first call.
  const auto write = [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(snapshot_files::Remove(path));
    const os::Handle h = snapshot_files::CreateNew(path);
    ASSERT_NE(h, os::kInvalidHandle);
    if (!bytes.empty()) {
      EXPECT_EQ(snapshot_files::Append(h, bytes.data(), static_cast<std::uint32_t>(bytes.size())), bytes.size());
    }
    snapshot_files::Close(h);
  };
  // The extra bytes are zeros behind the last record, there to give the index a size that is not a
  // whole number of records.
  const auto index = [](std::initializer_list<SnapshotIndexRecord> records, std::size_t extra = 0) {
    std::vector<std::uint8_t> bytes(records.size() * snapshot_index::kRecordBytes + extra, 0);
    std::size_t at = 0;
    for (const SnapshotIndexRecord& r : records) {
      WriteSnapshotIndexRecord(std::span<std::uint8_t>(bytes).subspan(at, snapshot_index::kRecordBytes), r);
      at += snapshot_index::kRecordBytes;
    }
    return bytes;
  };
  std::vector<std::uint8_t> data(4 * 512);
  // Sector 0 of the file is filled with 1, sector 3 with 4, so a single byte tells which sector
  // was read.
  for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::uint8_t>(k / 512 + 1);
  write(snapshot.dataFile, data);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> index;
    bool opens;
  };
  // A record lists first sector, data offset and sector count. The data file has 2048 bytes:
  // offset 1024 plus 3 sectors ends at 2560, past it. The wrapping offset plus 512 comes out as
  // 411, which would seem to fit, and the wrapping first sector plus 4 comes out as 2, so both
  // sums need an overflow check.
  const Case cases[] = {
      {"two pieces filling the data file", index({{10, 0, 2}, {50, 1024, 2}}), true},
      {"no record", {}, false},
      {"a size that is no multiple of 20", index({{10, 0, 2}}, 7), false},
      {"a piece past the data file's end", index({{10, 1024, 3}}), false},
      {"an offset past the data file", index({{10, 4096, 1}}), false},
      {"an offset that wraps", index({{10, ~std::uint64_t{0} - 100, 1}}), false},
      {"a piece of no sectors", index({{10, 0, 0}}), false},
      {"sectors that wrap", index({{~std::uint64_t{0} - 1, 0, 4}}), false},
  };
  for (const Case& c : cases) {
    write(snapshot.indexFile, c.index);
    EXPECT_EQ(snapshot.OpenSnapshot(512), c.opens) << c.what;
    // The first case leaves a snapshot open, so the next one also shows that a refused index does
    // not leave the earlier snapshot in use.
    EXPECT_EQ(snapshot.IsOpen(), c.opens) << c.what;
  }
  // The good index read back: sector 51 is the data file's fourth sector.
  write(snapshot.indexFile, cases[0].index);
  ASSERT_TRUE(snapshot.OpenSnapshot(512));
  std::vector<std::uint8_t> read(512);
  // Sector 51 is the second of the piece that starts at 50, so its data lies at 1024 + 512 = 1536.
  ASSERT_TRUE(snapshot.ReadFromSnapshot(51, read, 1, 512));
  EXPECT_EQ(read, std::vector<std::uint8_t>(512, 4));
  EXPECT_FALSE(snapshot.ReadFromSnapshot(51, read, 2, 512));  // runs past the piece
  EXPECT_FALSE(snapshot.ReadFromSnapshot(10, read, 2, 512));  // buffer too small
  snapshot.CloseSnapshot();
  EXPECT_FALSE(snapshot.ReadFromSnapshot(51, read, 1, 512));
}

TEST_F(SnapshotCapture, ACaptureLargerThanItsBoundFailsAndLeavesNoFiles) {
  // The whole capture: the MFT, the bitmap's two clusters, the list and the index.
  const std::uint64_t all = (16 + 4) * std::uint64_t{MemoryVolume::kClusterBytes};
  struct Case {
    std::uint64_t bound;
    bool captured;
  };
  // The bound is inclusive: exactly 81920 bytes succeed. With 512 less, the earlier pieces fit and
  // the last does not, so the capture fails with data already written; 65535 is too small even for
  // the MFT. The first case's files exist when the second starts, and the failure must leave none
  // of them either.
  for (const Case& c : {Case{all, true}, Case{all - 512, false}, Case{16 * 4096 - 1, false}}) {
    SCOPED_TRACE(c.bound);
    snapshot.maxDataBytes = c.bound;
    EXPECT_EQ(snapshot.CaptureMetadata(volume, nullptr), c.captured);
    EXPECT_EQ(os::GetFileAttributesA(snapshot.indexFile.c_str()) != os::kInvalidFileAttributes, c.captured);
    EXPECT_EQ(os::GetFileAttributesA(snapshot.dataFile.c_str()) != os::kInvalidFileAttributes, c.captured);
  }
}

TEST_F(SnapshotCapture, DeletingRemovesBothFilesEvenReadOnlyOnesAndForgetsTheirNames) {
  ASSERT_TRUE(snapshot.CaptureMetadata(volume, nullptr));
  // The names are copied first because DeleteSnapshotFiles clears them in the snapshot, and the
  // checks below still need the paths.
  const std::string index = snapshot.indexFile, data = snapshot.dataFile;
  // Windows does not delete a file while it is marked read-only, so the attribute has to be taken
  // off before the removal.
  ASSERT_TRUE(os::SetFileAttributesA(data.c_str(), os::kFileAttributeReadOnly));
  snapshot.DeleteSnapshotFiles();
  EXPECT_EQ(os::GetFileAttributesA(index.c_str()), os::kInvalidFileAttributes);
  EXPECT_EQ(os::GetFileAttributesA(data.c_str()), os::kInvalidFileAttributes);
  EXPECT_TRUE(snapshot.indexFile.empty());
  EXPECT_TRUE(snapshot.dataFile.empty());
}

}  // namespace
