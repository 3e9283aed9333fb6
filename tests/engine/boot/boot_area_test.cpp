// The boot area of an MBR clone on image disks: the boot track copied in front of the
// first partition, the loader in sector 0 pointing at the real MBR saved in a free track
// sector, the destination's own signature kept, and nothing written anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/boot/boot_area.h"
#include "engine/boot/first_boot_loader.h"
#include "engine/boot/first_boot_loader_layout.h"
#include "tests/engine/boot/boot_area_fixture.h"

namespace {
using kvtest::Bytes;
using kvtest::FillByte;
using kvtest::kDestinationDisk;
using kvtest::kDestinationSignature;
using kvtest::kSourceDisk;
using kvtest::kSourceSignature;
using kvtest::ReadSector;
using kvtest::Same;
using kvtest::Sector;

constexpr std::uint64_t kDiskSectors = 2100;
// Sectors filled on both disks: the whole longest boot track and beyond.
constexpr std::uint64_t kFilledSectors = 80;
constexpr std::uint32_t kDataPartition = 2048;
// The source track sectors left all zeros unless a test says otherwise.
const std::vector<std::uint64_t> kLastSectorFree = {62};

clMbrEntry Entry(std::uint8_t type, std::uint32_t start, std::uint32_t count = 40) { return {0, type, start, count}; }

class BootArea : public ::testing::Test {
protected:
  // A source whose sectors 1 to kFilledSectors - 1 (but the free ones, all zeros) and the
  // first of every partition are filled, reopened read-only: the boot area never writes to it.
  std::unique_ptr<clImageDisk> MakeSource(const Sector& sector0, std::uint32_t sectorSize = 512,
                                          const std::string& name = "source.img",
                                          const std::vector<std::uint64_t>& free = kLastSectorFree) {
    const std::string path = (dir_ / name).string();
    {
      auto disk = clImageDisk::Create(path, sectorSize, kDiskSectors, 0);
      EXPECT_TRUE(disk);
      if (!disk) return nullptr;
      kvtest::WriteSector(*disk, 0, sector0);
      kvtest::FillSectors(*disk, kSourceDisk, 1, kFilledSectors - 1);
      for (std::uint64_t lba : free) kvtest::WriteSector(*disk, lba, Sector(sectorSize, 0));
      kvtest::FillSectors(*disk, kSourceDisk, kDataPartition, 2);
    }
    return clImageDisk::Open(path, sectorSize, 0, true);
  }
  std::unique_ptr<clImageDisk> MakeSource(const std::vector<clMbrEntry>& entries,
                                          const std::vector<std::uint64_t>& free = kLastSectorFree) {
    return MakeSource(kvtest::MbrSector(512, kSourceSignature, entries), 512, "source.img", free);
  }
  // A destination as the run leaves it: the table cleared with the destination's own
  // signature, the partitions (and whatever lay in front of them) already there.
  std::unique_ptr<clImageDisk> MakeDestination(std::uint32_t sectorSize = 512, const std::string& name = "destination.img",
                                               std::uint32_t signature = kDestinationSignature) {
    auto disk = clImageDisk::Create((dir_ / name).string(), sectorSize, kDiskSectors, 1);
    EXPECT_TRUE(disk && disk->ClearDriveLayout(signature));
    if (!disk) return nullptr;
    kvtest::FillSectors(*disk, kDestinationDisk, 1, kFilledSectors - 1);
    kvtest::FillSectors(*disk, kDestinationDisk, kDataPartition, 2);
    return disk;
  }
  // The destination's sectors from `first` on hold what they held before.
  static void ExpectUntouchedFrom(clImageDisk& destination, std::uint64_t first) {
    for (std::uint64_t lba = first; lba < kFilledSectors; ++lba)
      EXPECT_TRUE(kvtest::HoldsFill(destination, kDestinationDisk, lba)) << "LBA " << lba;
    for (std::uint64_t lba = kDataPartition; lba < kDataPartition + 2; ++lba)
      EXPECT_TRUE(kvtest::HoldsFill(destination, kDestinationDisk, lba)) << "LBA " << lba;
  }
  static void ExpectRealCode(const Sector& s, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) ASSERT_EQ(s[i], kvtest::CodeByte(i)) << "byte " << i;
  }

  kvtest::TempDir dir_;
  kvtest::LoaderResources resources_;
};

struct TrackCase {
  const char* name;
  std::vector<clMbrEntry> entries;
  std::vector<std::uint64_t> free;  // all-zero source sectors
  std::uint32_t trackSectors;
  std::uint32_t saved;  // 0: no free sector in the track, no loader
  friend void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }
};

class BootTrackCopy : public BootArea, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(BootTrackCopy, CopiesTrackAndSavesRealMbrInAFreeSector) {
  const TrackCase& c = GetParam();
  auto source = MakeSource(c.entries, c.free);
  auto destination = MakeDestination();
  ASSERT_TRUE(source && destination);
  const Sector source0 = ReadSector(*source, 0);
  const std::uint32_t n = c.trackSectors;

  EXPECT_EQ(BootTrackLength(*source, 512), n);
  std::uint32_t saveSector = 99;
  EXPECT_EQ(FreeBootTrackSector(*source, n, saveSector), 0u);
  EXPECT_EQ(saveSector, c.saved);
  ASSERT_EQ(CopyBootArea(*source, *destination, 512), 0u);

  // The track as on the source but for the saved record: boot-manager data all kept.
  for (std::uint64_t lba = 1; lba < n; ++lba) {
    if (lba == c.saved) continue;
    const bool free = std::find(c.free.begin(), c.free.end(), lba) != c.free.end();
    if (free)
      EXPECT_EQ(ReadSector(*destination, lba), Sector(512, 0)) << "boot track LBA " << lba;
    else
      EXPECT_TRUE(kvtest::HoldsFill(*destination, kSourceDisk, lba)) << "boot track LBA " << lba;
  }

  const Sector sector0 = ReadSector(*destination, 0);
  const std::size_t realFrom = c.saved != 0 ? boot_loader::kImageBytes : 0;
  if (c.saved != 0) {
    // The saved record: the source's boot code and boot signature, the destination's
    // signature (the loader puts all of it back) and the table.
    const Sector record = ReadSector(*destination, c.saved);
    ExpectRealCode(record, 0, mbr::kBootCodeBytes);
    EXPECT_EQ(le32(record, mbr::kDiskSignature), kDestinationSignature);
    EXPECT_TRUE(Same(kvtest::Table(record), kvtest::Table(source0)));
    EXPECT_EQ(le16(record, mbr::kSignature0), 0xAA55);

    Sector loader(kvtest::LoaderResources::Image().begin(), kvtest::LoaderResources::Image().end());
    loader[boot_loader::kSavedMbrLba] = static_cast<std::uint8_t>(c.saved);
    EXPECT_TRUE(Same(Bytes(sector0, 0, boot_loader::kImageBytes), loader));
  } else {
    EXPECT_FALSE(HasFirstBootLoader(sector0));
  }
  // Sector 0: the real code (after the loader, if any), the destination's signature and
  // the source's table.
  ExpectRealCode(sector0, realFrom, mbr::kBootCodeBytes);
  EXPECT_EQ(le32(sector0, mbr::kDiskSignature), kDestinationSignature);
  EXPECT_TRUE(Same(kvtest::Table(sector0), kvtest::Table(source0)));
  EXPECT_EQ(le16(sector0, mbr::kSignature0), 0xAA55);

  // What the destination starts from, at once or after the loader: the source's code.
  const auto real = RealMasterBootRecord(*destination);
  ASSERT_TRUE(real);
  const Sector realSector(real->begin(), real->end());
  ExpectRealCode(realSector, 0, mbr::kBootCodeBytes);
  EXPECT_EQ(le32(realSector, mbr::kDiskSignature), kDestinationSignature);
  EXPECT_TRUE(Same(kvtest::Table(realSector), kvtest::Table(source0)));

  ExpectUntouchedFrom(*destination, n);
  EXPECT_EQ(source->WriteCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    FirstPartition, BootTrackCopy,
    ::testing::Values(TrackCase{"At2048", {Entry(0x07, kDataPartition)}, {62}, 63, 62},
                      TrackCase{"At63", {Entry(0x0C, 63)}, {10, 62}, 63, 62},
                      TrackCase{"At40", {Entry(0x83, 40)}, {39}, 40, 39},
                      TrackCase{"At3", {Entry(0x83, 3)}, {2}, 3, 2},
                      // Entries need not be in disk order: the lowest start bounds the track,
                      // and a free sector past it is not the track's.
                      TrackCase{"LowestIsSecondEntry", {Entry(0x07, kDataPartition), Entry(0x0C, 40)}, {20, 50}, 40, 20},
                      TrackCase{"FirstEntryEmpty", {Entry(0, 0, 0), Entry(0x83, 63)}, {62}, 63, 62},
                      TrackCase{"FirstEntryEmptyLowestLast", {Entry(0, 0, 0), Entry(0x07, kDataPartition), Entry(0x0B, 500),
                                                             Entry(0x83, 30)}, {29}, 30, 29},
                      // A boot manager's data in the last sectors stays; the last free one
                      // before it takes the record.
                      TrackCase{"BootManagerInLastSectors", {Entry(0x07, kDataPartition)}, {5, 30}, 63, 30},
                      TrackCase{"NoFreeSector", {Entry(0x07, kDataPartition)}, {}, 63, 0}),
    [](const ::testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

TEST_F(BootArea, UnstartedCloneAsSourcePassesOnItsSavedBootCode) {
  auto original = MakeSource({Entry(0x07, kDataPartition)}, {30, 62});
  auto clone = MakeDestination(512, "clone.img");
  ASSERT_TRUE(original && clone);
  ASSERT_EQ(CopyBootArea(*original, *clone, 512), 0u);
  clone.reset();
  clone = clImageDisk::Open((dir_ / "clone.img").string(), 512, 0, true);
  constexpr std::uint32_t kSecondSignature = 0x5EC0DD15;
  auto second = MakeDestination(512, "second.img", kSecondSignature);
  ASSERT_TRUE(clone && second);
  const Sector cloneRecord = ReadSector(*clone, 62);

  // The clone's sector 62 holds its saved record now: the second saves in sector 30.
  ASSERT_EQ(CopyBootArea(*clone, *second, 512), 0u);
  const Sector record = ReadSector(*second, 30);
  ExpectRealCode(record, 0, mbr::kBootCodeBytes);
  EXPECT_FALSE(HasFirstBootLoader(record));
  EXPECT_EQ(le32(record, mbr::kDiskSignature), kSecondSignature);
  EXPECT_EQ(ReadSector(*second, 62), cloneRecord);
  const Sector sector0 = ReadSector(*second, 0);
  EXPECT_TRUE(HasFirstBootLoader(sector0));
  EXPECT_EQ(sector0[boot_loader::kSavedMbrLba], 30);
  ExpectRealCode(sector0, boot_loader::kImageBytes, mbr::kBootCodeBytes);
  EXPECT_EQ(le32(sector0, mbr::kDiskSignature), kSecondSignature);
  EXPECT_EQ(clone->WriteCalls(), 0u);
}

TEST_F(BootArea, DestinationWith4096ByteSectorsGetsRealMbrAndNoLoader) {
  auto source = MakeSource({Entry(0x07, kDataPartition)});
  auto destination = MakeDestination(4096);
  ASSERT_TRUE(source && destination);
  const Sector source0 = ReadSector(*source, 0);

  ASSERT_EQ(CopyBootArea(*source, *destination, 512), 0u);
  const Sector sector0 = ReadSector(*destination, 0);
  EXPECT_FALSE(HasFirstBootLoader(sector0));
  ExpectRealCode(sector0, 0, mbr::kBootCodeBytes);
  EXPECT_EQ(le32(sector0, mbr::kDiskSignature), kDestinationSignature);
  EXPECT_TRUE(Same(kvtest::Table(sector0), kvtest::Table(source0)));
  EXPECT_EQ(le16(sector0, mbr::kSignature0), 0xAA55);
  // The rest of the big sector keeps the boot-track sectors the copy put there.
  for (std::uint64_t lba = 1; lba < 8; ++lba)
    EXPECT_EQ(sector0[lba * 512], FillByte(kSourceDisk, lba)) << "source LBA " << lba;
  ExpectUntouchedFrom(*destination, 63);
}

TEST_F(BootArea, ShortOrMissingBootTrackIsRefusedBeforeAnyWrite) {
  const std::vector<std::vector<clMbrEntry>> tables = {
      {Entry(0x83, 0)}, {Entry(0x83, 1)}, {Entry(0x83, 2)}, {}, {Entry(0x83, 2048), Entry(0x0C, 2)}};
  for (std::size_t i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(i);
    auto source = MakeSource(kvtest::MbrSector(512, kSourceSignature, tables[i]), 512, "s" + std::to_string(i));
    auto destination = MakeDestination(512, "d" + std::to_string(i));
    ASSERT_TRUE(source && destination);
    const std::uint64_t writesBefore = destination->WriteCalls();
    EXPECT_EQ(CopyBootArea(*source, *destination, 512), 20051u);
    EXPECT_EQ(destination->WriteCalls(), writesBefore);
  }
}

struct FaultCase {
  const char* name;
  std::function<void(clImageDisk& source, clImageDisk& destination)> inject;
  std::uint32_t message;
  bool destinationWritten;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class BootAreaFault : public BootArea, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BootAreaFault, FailureGivesItsMessage) {
  auto source = MakeSource({Entry(0x07, kDataPartition)});
  auto destination = MakeDestination();
  ASSERT_TRUE(source && destination);
  GetParam().inject(*source, *destination);
  const std::uint64_t writesBefore = destination->WriteCalls();
  EXPECT_EQ(CopyBootArea(*source, *destination, 512), GetParam().message);
  if (!GetParam().destinationWritten) {
    EXPECT_EQ(destination->WriteCalls(), writesBefore);
  }
  destination->Faults() = {};
  ExpectUntouchedFrom(*destination, 63);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BootAreaFault,
    ::testing::Values(
        FaultCase{"SourceSector0Unreadable", [](clImageDisk& s, clImageDisk&) { s.Faults().unreadable = {{0, 0}}; },
                  20051, false},
        FaultCase{"DestinationSector0Unreadable",
                  [](clImageDisk&, clImageDisk& d) { d.Faults().unreadable = {{0, 0}}; }, 20052, false},
        FaultCase{"DestinationTrackUnwritable",
                  [](clImageDisk&, clImageDisk& d) { d.Faults().unwritable = {{62, 62}}; }, 20052, true},
        FaultCase{"DestinationRemoved", [](clImageDisk&, clImageDisk& d) { d.Faults().removed = true; }, 20052,
                  false}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Unreadable track sectors past sector 0 cost only themselves: they arrive as zeros and
// are reported, every other track sector and the loader arrive, and a sector that could
// not be read is never taken as free for the saved record (the free one, 62, is).
TEST_F(BootArea, UnreadableTrackSectorsArriveAsZeros) {
  const std::vector<std::vector<clLbaRange>> faults = {{{30, 30}}, {{1, 1}, {61, 61}}, {{1, 61}}};
  for (std::size_t i = 0; i < faults.size(); ++i) {
    SCOPED_TRACE(i);
    auto source = MakeSource(kvtest::MbrSector(512, kSourceSignature, {Entry(0x07, kDataPartition)}), 512,
                             "s" + std::to_string(i));
    auto destination = MakeDestination(512, "d" + std::to_string(i));
    ASSERT_TRUE(source && destination);
    source->Faults().unreadable = faults[i];
    bool unreadable = false;
    ASSERT_EQ(CopyBootArea(*source, *destination, 512, &unreadable), 0u);
    EXPECT_TRUE(unreadable);
    source->Faults() = {};
    const auto lost = [&](std::uint64_t lba) {
      return std::any_of(faults[i].begin(), faults[i].end(),
                         [&](const clLbaRange& r) { return lba >= r.first && lba <= r.last; });
    };
    for (std::uint64_t lba = 1; lba < 62; ++lba) {
      const Sector want = lost(lba) ? Sector(512, 0) : ReadSector(*source, lba);
      EXPECT_EQ(ReadSector(*destination, lba), want) << "LBA " << lba;
    }
    const Sector sector0 = ReadSector(*destination, 0);
    ASSERT_TRUE(HasFirstBootLoader(sector0));
    EXPECT_EQ(sector0[boot_loader::kSavedMbrLba], 62);
    ExpectUntouchedFrom(*destination, 63);
  }
  // A readable track reports nothing.
  auto source = MakeSource({Entry(0x07, kDataPartition)});
  auto destination = MakeDestination();
  ASSERT_TRUE(source && destination);
  bool unreadable = true;
  ASSERT_EQ(CopyBootArea(*source, *destination, 512, &unreadable), 0u);
  EXPECT_FALSE(unreadable);
}

TEST_F(BootArea, UnreadableSectorIsNeverTakenForTheSavedRecord) {
  // The only zero sector of the track (62) cannot be read: no sector is known to be free.
  auto source = MakeSource({Entry(0x07, kDataPartition)});
  ASSERT_TRUE(source);
  source->Faults().unreadable = {{62, 62}};
  std::uint32_t saveSector = 99;
  ASSERT_EQ(FreeBootTrackSector(*source, 63, saveSector), 0u);
  EXPECT_EQ(saveSector, 0u);
  source->Faults() = {};
  ASSERT_EQ(FreeBootTrackSector(*source, 63, saveSector), 0u);
  EXPECT_EQ(saveSector, 62u);
}

// A source sector 0 that carries the loader, with the saved-record LBA and the saved
// sector as given.
Sector LoaderSector0(std::uint8_t savedLba) {
  Sector s = kvtest::MbrSector(512, kSourceSignature, {Entry(0x07, kDataPartition)});
  const auto image = kvtest::LoaderResources::Image();
  std::copy(image.begin(), image.end(), s.begin());
  s[boot_loader::kSavedMbrLba] = savedLba;
  return s;
}

TEST_F(BootArea, LoaderOnSourceIsBelievedOnlyWithASavedBootRecordInItsTrack) {
  struct Case {
    const char* name;
    std::uint8_t savedLba;
    std::function<Sector()> saved;  // written at LBA 5
    bool usable;
  };
  const Sector goodRecord = kvtest::MbrSector(512, 0xABCD0123, {Entry(0x0B, 999)});
  const std::vector<Case> cases = {
      {"Saved", 5, [&] { return goodRecord; }, true},
      {"PointsAtSector0", 0, [&] { return goodRecord; }, false},
      {"PointsPastTheTrack", 63, [&] { return goodRecord; }, false},
      {"NoBootSignature", 5, [&] { Sector s = goodRecord; s[mbr::kSignature1] = 0; return s; }, false},
      {"SavedIsALoaderToo", 5, [&] { return LoaderSector0(5); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / (std::string(c.name) + ".img")).string();
    {
      auto disk = clImageDisk::Create(path, 512, kDiskSectors, 0);
      ASSERT_TRUE(disk);
      kvtest::WriteSector(*disk, 0, LoaderSector0(c.savedLba));
      kvtest::WriteSector(*disk, 5, c.saved());
    }
    auto source = clImageDisk::Open(path, 512, 0, true);
    auto destination = MakeDestination(512, std::string(c.name) + ".dst");
    ASSERT_TRUE(source && destination);
    const auto real = RealMasterBootRecord(*source);
    ASSERT_EQ(real.has_value(), c.usable);
    const std::uint64_t writesBefore = destination->WriteCalls();
    if (!c.usable) {
      EXPECT_EQ(CopyBootArea(*source, *destination, 512), 20051u);
      EXPECT_EQ(destination->WriteCalls(), writesBefore);
      continue;
    }
    // The saved code and signature with the loader sector's own table.
    EXPECT_TRUE(Same(Bytes(Sector(real->begin(), real->end()), 0, mbr::kFirstEntry), Bytes(goodRecord, 0, mbr::kFirstEntry)));
    EXPECT_TRUE(Same(kvtest::Table(Sector(real->begin(), real->end())), kvtest::Table(LoaderSector0(5))));
  }
}

TEST_F(BootArea, SaveSectorOutsideTheBootTrackOrInUseIsRefusedWithoutWriting) {
  auto source = MakeSource({Entry(0x83, 40)});
  auto destination = MakeDestination();
  ASSERT_TRUE(source && destination);
  kvtest::WriteSector(*destination, 39, Sector(512, 0));
  kvtest::WriteSector(*destination, 62, Sector(512, 0));
  // 20 and 38 hold data on the destination.
  for (std::uint32_t saveSector : {20u, 38u, 40u, 62u, 255u, 2048u}) {
    SCOPED_TRACE(saveSector);
    const std::uint64_t writesBefore = destination->WriteCalls();
    EXPECT_EQ(InstallFirstBootLoader(*source, *destination, saveSector), 20010u);
    EXPECT_EQ(destination->WriteCalls(), writesBefore);
    EXPECT_TRUE(kvtest::HoldsFill(*destination, kDestinationDisk, 20));
  }
  EXPECT_EQ(InstallFirstBootLoader(*source, *destination, 39), 0u);
  EXPECT_EQ(ReadSector(*destination, 0)[boot_loader::kSavedMbrLba], 39);
  // Save sector 0: no loader, the real MBR in sector 0 and nothing else written.
  const Sector record39 = ReadSector(*destination, 39);
  EXPECT_EQ(InstallFirstBootLoader(*source, *destination, 0), 0u);
  const Sector sector0 = ReadSector(*destination, 0);
  EXPECT_FALSE(HasFirstBootLoader(sector0));
  ExpectRealCode(sector0, 0, mbr::kBootCodeBytes);
  EXPECT_EQ(le32(sector0, mbr::kDiskSignature), kDestinationSignature);
  EXPECT_EQ(ReadSector(*destination, 39), record39);
}

TEST_F(BootArea, PartitionOnTheDestinationInsideTheTrackIsNeverOverwritten) {
  auto source = MakeSource({Entry(0x07, kDataPartition)});
  auto destination = MakeDestination();
  ASSERT_TRUE(source && destination);
  const clMbrEntry inTrack = Entry(0x0B, 20, 10);
  std::uint8_t entry[kMbrEntryBytes] = {};
  PutMbrEntry(entry, 0, inTrack);
  ASSERT_TRUE(destination->WriteDriveLayout(kDestinationSignature, entry, 1, 512));
  const std::uint64_t writesBefore = destination->WriteCalls();

  EXPECT_EQ(CopyBootTrack(*source, *destination, 63), 20052u);
  EXPECT_EQ(InstallFirstBootLoader(*source, *destination, 62), 20010u);
  EXPECT_EQ(destination->WriteCalls(), writesBefore);
  EXPECT_EQ(CopyBootTrack(*source, *destination, 20), 0u);
  ExpectUntouchedFrom(*destination, 20);
}

TEST_F(BootArea, TrackLongerThanTheSourceAllowsIsRefused) {
  auto source = MakeSource({Entry(0x83, 40)});
  auto destination = MakeDestination();
  ASSERT_TRUE(source && destination);
  const std::uint64_t writesBefore = destination->WriteCalls();
  for (std::uint32_t n : {0u, 41u, 63u, 64u, 100000u}) EXPECT_EQ(CopyBootTrack(*source, *destination, n), 20051u) << n;
  EXPECT_EQ(destination->WriteCalls(), writesBefore);
}

TEST_F(BootArea, ProgramWithoutLoaderImageInstallsNothing) {
  auto source = MakeSource({Entry(0x07, kDataPartition)});
  auto destination = MakeDestination();
  ASSERT_TRUE(source && destination);
  const std::uint64_t writesBefore = destination->WriteCalls();

  os::sim::SetProgramResources({});
  EXPECT_TRUE(FirstBootLoaderImage().empty());
  EXPECT_EQ(CopyBootArea(*source, *destination, 512), 20010u);

  // An image of another layout is not taken for the loader either.
  const std::uint8_t shortImage[100] = {0xEB, 0x0A, 0x90, 'T', 'A', 'V', 'K', 'L', 'O', 'A', 'D', 2};
  const os::ResourceBlob blobs[] = {{"BINRES", kFirstBootLoaderResource, shortImage, sizeof shortImage}};
  os::sim::SetProgramResources(blobs);
  EXPECT_TRUE(FirstBootLoaderImage().empty());
  EXPECT_EQ(InstallFirstBootLoader(*source, *destination, 62), 20010u);
  EXPECT_EQ(destination->WriteCalls(), writesBefore);
}

TEST_F(BootArea, BootTrackLengthReadsWholeSectorsWhateverSizeIsAssumed) {
  Sector sector0 = kvtest::MbrSector(4096, kSourceSignature, {Entry(0x07, 100)});
  auto source = MakeSource(sector0, 4096, "big.img");
  ASSERT_TRUE(source);
  for (std::uint32_t assumed : {0u, 256u, 512u, 4096u, 0x80000000u}) EXPECT_EQ(BootTrackLength(*source, assumed), 63u) << assumed;
}

TEST(FirstBootLoaderImage, CarriesTheInstallersLayout) {
  kvtest::LoaderResources resources;
  const auto image = FirstBootLoaderImage();
  ASSERT_EQ(image.size(), boot_loader::kImageBytes);
  EXPECT_EQ(image[boot_loader::kJump], 0xEB);  // short jump to the main code
  EXPECT_EQ(image[boot_loader::kJump + 1], boot_loader::kMainCode - 2);
  EXPECT_EQ(image[2], 0x90);
  EXPECT_TRUE(HasFirstBootLoader(image));
  EXPECT_EQ(image[boot_loader::kSavedMbrLba], 2);
  EXPECT_EQ(le16(image, boot_loader::kRestartPointer), 0x0000);
  EXPECT_EQ(le16(image, boot_loader::kRestartPointer + 2), 0xFFFF);
  EXPECT_EQ(image[boot_loader::kAddressPacket], 0x10);
  for (std::size_t i = 1; i < 16; ++i) EXPECT_EQ(image[boot_loader::kAddressPacket + i], 0) << i;
}

}  // namespace
