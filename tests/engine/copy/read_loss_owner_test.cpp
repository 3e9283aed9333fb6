// Whose a lost sector was, as the source channel tells it: the volume's fixed structures
// and the MFT by where the sector lies, everything else by the strategy's current owner.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/copy/clone_disk_drive_read.h"
#include "engine/volume/volume_kind.h"
#include "tests/support/memory_disk.h"

namespace {

using kvtest::MemoryDisk;

constexpr std::uint64_t kStart = 100;
constexpr std::uint64_t kLength = 2000;

// One reported loss, with the path copied into a string of its own so that it can be compared
// after the read has returned.
struct Told {
  std::uint32_t partition;
  std::uint64_t lba;
  std::uint32_t count;
  ReadOwnerKind kind;
  std::uint64_t number;
  std::u16string path;
  bool operator==(const Told&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Told& t) {
  // Makes a failed comparison readable. The path is narrowed character by character, which is
  // enough for the ASCII paths used here.
  return out << "{p" << t.partition << " lba " << t.lba << " x" << t.count << " kind " << static_cast<int>(t.kind)
             << " #" << t.number << " " << std::string(t.path.begin(), t.path.end()) << "}";
}

class Recorder : public clReadLossObserver {
public:
  void OnUnreadable(const clReadLoss& loss) override {
    told.push_back({loss.partitionIndex, loss.lba, loss.count, loss.owner.kind, loss.owner.number,
                    std::u16string(loss.path)});
  }
  std::vector<Told> told;
};

enum class Op { kRaw, kData };

// Three ways of counting sectors meet here: sector depends on op, bad counts from the partition's
// first sector, and told holds disk sectors. In the case of file data read from data sector 0, the
// bad sector 12 + 2 is the third one read and is reported as 100 + 14.
struct OwnerCase {
  const char* name;
  std::uint8_t fsKind;
  clReadOwner current;  // what the strategy says it reads
  Op op;
  std::uint64_t sector;  // partition sector for kRaw, data-area sector for kData
  std::uint32_t count;
  std::vector<std::uint64_t> bad;  // partition sectors
  std::vector<Told> told;
};

// GoogleTest prints a parameter through this function when it finds one, so a failure shows the
// name of the case.
void PrintTo(const OwnerCase& c, std::ostream* out) { *out << c.name; }

constexpr ReadOwnerKind kFile = ReadOwnerKind::kFileData;

// A FAT volume: reserved 0-3, FAT 1 4-5, FAT 2 6-7, root folder 8-11, data from 12.
// An NTFS volume of 4096-byte clusters whose MFT is clusters 4-5 (sectors 32-47).
const OwnerCase kCases[] = {
    {"FatReservedIsTheBootArea", FS_FAT16, {kFile}, Op::kRaw, 0, 4, {2},
     {{3, kStart + 2, 1, ReadOwnerKind::kBootArea, 0, u""}}},
    {"FatFirstCopyWhateverTheOwner", FS_FAT16, {kFile}, Op::kRaw, 4, 2, {5},
     {{3, kStart + 5, 1, ReadOwnerKind::kFat, 1, u""}}},
    {"FatSecondCopy", FS_FAT32, {}, Op::kRaw, 6, 2, {6}, {{3, kStart + 6, 1, ReadOwnerKind::kFat, 2, u""}}},
    {"FatFixedRootFolder", FS_FAT12, {}, Op::kRaw, 8, 4, {9}, {{3, kStart + 9, 1, ReadOwnerKind::kFolder, 0, u"\\"}}},
    {"FatFileDataByTheCurrentOwner", FS_FAT16, {kFile}, Op::kData, 0, 4, {12 + 2},
     {{3, kStart + 14, 1, kFile, 0, u"\\docs\\a.txt"}}},
    {"EveryLostSectorOfARequest", FS_FAT16, {kFile}, Op::kData, 0, 8, {13, 17},
     {{3, kStart + 13, 1, kFile, 0, u"\\docs\\a.txt"}, {3, kStart + 17, 1, kFile, 0, u"\\docs\\a.txt"}}},
    {"EveryLostSectorOfAFailedStructureRead", FS_FAT16, {ReadOwnerKind::kFolder}, Op::kRaw, 12, 8, {13, 17},
     {{3, kStart + 13, 1, ReadOwnerKind::kFolder, 0, u"\\docs\\a.txt"},
      {3, kStart + 17, 1, ReadOwnerKind::kFolder, 0, u"\\docs\\a.txt"}}},
    {"ARawCopyKnowsNoStructure", FS_FAT16, {ReadOwnerKind::kRaw}, Op::kRaw, 4, 2, {5},
     {{3, kStart + 5, 1, ReadOwnerKind::kRaw, 0, u""}}},
    {"NtfsBootSectorAndItsCopy", FS_NTFS, {}, Op::kRaw, kLength - 1, 1, {kLength - 1},
     {{3, kStart + kLength - 1, 1, ReadOwnerKind::kBootArea, 0, u""}}},
    {"NtfsMftRecordByPosition", FS_NTFS, {ReadOwnerKind::kFolderIndex, 5}, Op::kRaw, 40, 8, {45},
     {{3, kStart + 45, 1, ReadOwnerKind::kMftRecord, (45 - 32) * 512 / 1024, u""}}},
    {"NtfsIndexOutsideTheMft", FS_NTFS, {ReadOwnerKind::kFolderIndex, 5}, Op::kData, 100, 8, {103},
     {{3, kStart + 103, 1, ReadOwnerKind::kFolderIndex, 5, u"\\docs\\a.txt"}}},
    {"NtfsBitmapHasNoPath", FS_NTFS, {ReadOwnerKind::kVolumeBitmap}, Op::kData, 100, 8, {100},
     {{3, kStart + 100, 1, ReadOwnerKind::kVolumeBitmap, 0, u""}}},
};

class ReadLossOwner : public testing::TestWithParam<OwnerCase> {};

// Position comes before the current owner for fixed structures: partition sector 5 belongs to the
// first FAT even while a file is being read. The exception is an owner of kRaw, under which the
// same sector is reported as raw. Outside the fixed structures and the MFT, the current owner is
// taken.
TEST_P(ReadLossOwner, NamesTheOwnerOfEachLostSector) {
  const OwnerCase& c = GetParam();
  MemoryDisk disk(4096);
  disk.FillPattern();
  for (const std::uint64_t s : c.bad) disk.badReads.insert(kStart + s);
  PartitionEntry entry;
  entry.partitionIndex = 3;
  clCloneDiskDriveRead read;
  read.Bind(&disk, kStart, kLength);
  read.BindSourceEntry(&entry);
  Recorder recorder;
  read.lossObserver = &recorder;
  read.fsKind = c.fsKind;
  if (c.fsKind == FS_NTFS) {
    read.geometry.clusterBytes = 4096;
    // One extent of two clusters from cluster 4 on. With 8 sectors to a cluster, that is sectors
    // 32 to 47.
    ASSERT_TRUE(read.mftExtents.Allocate(1) && read.mftExtents.Add(4, 2));
    // Two clusters of 4096 bytes hold 8 records of 1024. Sector 45 is 13 sectors into the MFT, and
    // 13 * 512 / 1024 rounds down to record 6.
    read.mftRecordCount = 8;  // every record of the two clusters
  } else {
    read.geometry.reservedSectors = 4;
    read.geometry.fat1Sector = 4;
    read.geometry.fat2Sector = 6;
    read.geometry.fatBytes = 1024;
    // FAT32 has no fixed root folder, so its place and size are zero and no sector may be taken
    // for part of it.
    read.geometry.rootDirSector = c.fsKind == FS_FAT32 ? 0 : 8;
    read.geometry.rootDirBytes = c.fsKind == FS_FAT32 ? 0 : 2048;
    // Set for the FAT volumes only. The NTFS cases count data sectors from the start of the
    // partition, so data sector 100 is also partition sector 100.
    read.geometry.dataSector = 12;
  }
  read.readOwner = c.current;
  // Set in every case, even where no path is expected. An empty path in the result therefore means
  // the channel left it out for that kind of owner.
  read.pathBuffer = u"\\docs\\a.txt";
  std::vector<std::uint8_t> buffer(c.count * 512);
  if (c.op == Op::kRaw) {
    // The read fails, yet its losses must still be reported, which takes a look at every sector of
    // the request.
    EXPECT_FALSE(read.ReadRaw(c.sector, buffer, c.count));  // a structure read still fails
  } else {
    EXPECT_TRUE(read.ReadData(c.sector, buffer, c.count));  // data arrives, the lost sectors as zeros
  }
  EXPECT_EQ(recorder.told, c.told);
}

// GoogleTest allows only letters, digits and underscores in these names, and each has to be
// unique.
INSTANTIATE_TEST_SUITE_P(Owners, ReadLossOwner, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

TEST(ReadLossCapture, ACaptureTakesTheLossesInsteadOfTheObserver) {
  MemoryDisk disk(4096);
  disk.FillPattern();
  disk.badReads = {kStart + 12 + 3};
  clCloneDiskDriveRead read;
  read.Bind(&disk, kStart, kLength);
  Recorder recorder;
  read.lossObserver = &recorder;
  read.geometry.dataSector = 12;
  std::vector<std::uint64_t> captured;
  read.lossCapture = &captured;
  std::vector<std::uint8_t> buffer(8 * 512);
  ASSERT_TRUE(read.ReadData(0, buffer, 8));
  // The capture holds partition sectors, 15 here, whereas the observer is told disk sectors, which
  // would be 115.
  EXPECT_EQ(captured, (std::vector<std::uint64_t>{12 + 3}));
  // While a capture is set, the observer hears nothing of the loss, so the code that captures has
  // to deal with it.
  EXPECT_TRUE(recorder.told.empty());
}

TEST(ReadLossCapture, NoObserverMeansNoProbing) {
  MemoryDisk disk(4096);
  disk.FillPattern();
  // Sector 7 is bad as well but must not be reached: the reads are the request 4-7, then sector 4,
  // then sector 5, which fails. With an observer the search goes on to the end of the request.
  disk.badReads = {kStart + 5, kStart + 7};
  clCloneDiskDriveRead read;
  read.Bind(&disk, kStart, kLength);
  std::vector<std::uint8_t> buffer(8 * 512);
  ASSERT_FALSE(read.ReadRaw(4, buffer, 4));
  // The request, then sector by sector up to the first that fails: nothing after it.
  EXPECT_EQ(disk.reads.size(), 3u);
}

}  // namespace
