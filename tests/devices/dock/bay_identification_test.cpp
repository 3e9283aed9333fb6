// The second disk of a JM352 or JM551 dock has the chip copy a marked sector from port 0
// to port 1, which tells the bays apart; both disks keep their sector 62, and a disk
// that uses sector 62 is never written.
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/dock/bay_identification.h"
#include "devices/dock/kestovar_device.h"
#include "tests/devices/dock/dock_fixture.h"

namespace {
using docktest::Dock;
using os::sim::SimBridgeParams;
// Byte offset 31744, in the unit that recorded transfers use. It names sector 62 only on disks
// with 512-byte sectors, which is the fixture's default.
constexpr std::uint64_t kTestOffset = 62 * 512;

// Reads through the image, past the bridge and the program's disk, so the tests compare what the
// medium really holds.
std::vector<std::uint8_t> Sector62(os::sim::SimDisk& disk) {
  std::vector<std::uint8_t> s(disk.SectorSize());
  EXPECT_TRUE(disk.image->Read(62, s.data(), 1));
  return s;
}

// Fills sector 62 with a pattern set by the seed: seed 3 gives 3, 10, 17 and so on, wrapping at
// 256. Two disks marked with different seeds differ in every byte, so a copy left behind on the
// wrong disk shows up. The write goes straight to the image and is not counted by WritesOf62. A
// failed assertion here ends Mark but not the calling test.
void Mark(os::sim::SimDisk& disk, std::uint8_t seed) {
  std::vector<std::uint8_t> s(disk.SectorSize());
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(seed + i * 7);
  ASSERT_TRUE(disk.image->Write(62, s.data(), 1));
}

// Adds one for a recorded write that starts exactly at sector 62. A longer write that begins
// earlier and runs over the sector is not counted.
std::size_t WritesOf62(const os::sim::SimDisk& disk) {
  std::size_t n = 0;
  for (const auto& t : disk.transfers) n += t.write && t.offset == kTestOffset;
  return n;
}

class BayIdentification : public docktest::DockTest {
protected:
  // The dock of the fixture's two disks, both offered: the dock device.
  std::unique_ptr<clCustomKestovarDevice> Offer(Dock& dock) {
    // The device starts with disk 1 alone; the bays can be told apart once disk 2 has been added.
    // EXPECT is used because ASSERT cannot return from a function with a result, so callers must
    // check the returned pointer for null themselves.
    auto created = CreateDockDevice(ProgramDisk(1, dock.usb));
    EXPECT_TRUE(created);
    if (created) {
      EXPECT_TRUE(created->AddDisk(ProgramDisk(2, dock.usb), 0));
    }
    return created;
  }
};

struct Lettering {
  const char* name;
  const char* tag;
  std::uint16_t product;
  bool reportsPorts;
  char firstBay, secondBay;  // the disk on port 0 is the first
};

class BayLettering : public BayIdentification, public ::testing::WithParamInterface<Lettering> {};

// Different seeds on the two disks make both a missing restore and a restore of the wrong content
// visible. The fixture puts bay[0] on port 0, so firstBay belongs to disk 1.
TEST_P(BayLettering, CopyTestFindsTheBaysAndRestoresSector62) {
  SimBridgeParams params;
  params.inquiryTag = GetParam().tag;
  params.reportsPorts = GetParam().reportsPorts;
  Dock dock = MakeDock(externalHub_->PortAt(1), params, 1, true, GetParam().product);
  Mark(*dock.bay[0], 3);
  Mark(*dock.bay[1], 200);
  const auto before0 = Sector62(*dock.bay[0]), before1 = Sector62(*dock.bay[1]);
  auto created = Offer(dock);
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->baysKnown);
  EXPECT_TRUE(created->sourceBayKnown);
  EXPECT_EQ(created->Member(0).bay, GetParam().firstBay);
  EXPECT_EQ(created->Member(1).bay, GetParam().secondBay);
  EXPECT_EQ(Sector62(*dock.bay[0]), before0);
  EXPECT_EQ(Sector62(*dock.bay[1]), before1);
  // One copy command of one sector: the test neither repeats the copy nor touches neighbouring
  // sectors.
  EXPECT_EQ(dock.bridge->copyCounts, std::vector<std::uint64_t>{1});
}

// The JM551 letters its ports the other way round, so port 0 is bay B there. In the NoPorts case
// the bridge does not answer which port a disk is on, which leaves the copy as the source of the
// letters.
INSTANTIATE_TEST_SUITE_P(Chips, BayLettering,
                         ::testing::Values(Lettering{"Jm352", "j352", 0x2352, true, 'A', 'B'},
                                           Lettering{"Jm551", "j551", 0x2551, true, 'B', 'A'},
                                           Lettering{"Jm352NoPorts", "j352", 0x2352, false, 'A', 'B'}),
                         [](const auto& info) { return std::string(info.param.name); });

// MakeDock would put disk 1 on port 0, so the dock is built by hand here. AttachSimBridge takes
// the port 0 disk first and the port 1 disk second; passing disk 2 first makes disk 1 bay B
// although it is still offered first.
TEST_F(BayIdentification, SwappedDisksAreFoundOnTheOtherPorts) {
  os::sim::SimBridgeParams params;
  Dock dock;
  dock.usb = PlugUsbDevice(externalHub_->PortAt(1), docktest::kDockVendor, 0x2352);
  dock.bay[0] = &AddBayDisk(dock.usb, 1);
  dock.bay[1] = &AddBayDisk(dock.usb, 2);
  // Disk 1 sits on port 1 this time.
  dock.bridge = os::sim::AttachSimBridge(params, *dock.bay[1], dock.bay[0]);
  auto created = Offer(dock);
  ASSERT_TRUE(created && created->baysKnown);
  EXPECT_EQ(created->Member(0).bay, 'B');
  EXPECT_EQ(created->Member(1).bay, 'A');
}

// Both ways of finding the bays are closed: the copy fails and the ports are not reported. The
// dock device must still be created and accept both disks, but with no letters it must refuse
// direct copies.
TEST_F(BayIdentification, FailingCopyLeavesTheBaysUnknownAndTheSectorsAsTheyWere) {
  SimBridgeParams params;
  params.copyFails = true;
  params.reportsPorts = false;
  Dock dock = MakeDock(externalHub_->PortAt(1), params, 1);
  Mark(*dock.bay[0], 9);
  Mark(*dock.bay[1], 90);
  const auto before0 = Sector62(*dock.bay[0]), before1 = Sector62(*dock.bay[1]);
  auto created = Offer(dock);
  ASSERT_TRUE(created);
  EXPECT_FALSE(created->baysKnown);
  EXPECT_FALSE(created->sourceBayKnown);
  // Zero means no letter has been assigned; it is not a bay name.
  EXPECT_EQ(created->Member(0).bay, 0);
  EXPECT_FALSE(created->CanCopyDirect(ProgramDisk(1, dock.usb), ProgramDisk(2, dock.usb)));
  EXPECT_EQ(Sector62(*dock.bay[0]), before0);
  EXPECT_EQ(Sector62(*dock.bay[1]), before1);
}

// A disk whose writes of sector 62 fail from the failFrom-th on, failCount times.
class FlakyDisk : public clSectorDisk {
public:
  // Keeps a reference and does not own the disk, which must outlive this wrapper.
  FlakyDisk(clSectorDisk& disk, int failFrom, int failCount) : d_(disk), failFrom_(failFrom), failCount_(failCount) {}
  bool GetGeometry(std::uint32_t& t, std::uint32_t& s) override { return d_.GetGeometry(t, s); }
  std::uint32_t GetSectorSize() override { return d_.GetSectorSize(); }
  std::uint64_t GetSectorCount() override { return d_.GetSectorCount(); }
  bool ReadSectors(std::uint32_t lo, std::uint32_t hi, void* b, std::uint32_t n) override {
    return d_.ReadSectors(lo, hi, b, n);
  }
  // Counts writes that start at sector 62 and passes all others through. The counter moves before
  // the failure limit is checked, so successful writes count too. With failFrom 2 and failCount 2,
  // write 1 succeeds, writes 2 and 3 fail, and write 4 succeeds again.
  bool WriteSectors(std::uint32_t lo, std::uint32_t hi, const void* b, std::uint32_t n) override {
    if (lo == 62 && hi == 0 && ++writes_ >= failFrom_ && failed_ < failCount_) {
      ++failed_;
      return false;
    }
    return d_.WriteSectors(lo, hi, b, n);
  }
  void CloseDevice() override { d_.CloseDevice(); }
  bool ClearDriveLayout(std::uint32_t) override { return false; }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t) override { return false; }
  std::int32_t DiskNumber() const override { return d_.DiskNumber(); }
  bool IsRemoved() const override { return d_.IsRemoved(); }
  int writes_ = 0, failed_ = 0;

private:
  clSectorDisk& d_;
  int failFrom_, failCount_;
};

struct RestoreCase {
  const char* name;
  int failFrom, failCount;
  CopyTestOutcome outcome;
  bool restored;
};

class CopyTestRestore : public BayIdentification, public ::testing::WithParamInterface<RestoreCase> {};

// Calls RunCopyTest directly, with the failing wrapper around the first disk only. The second disk
// has no injected failures, so its sector must come back in every case.
TEST_P(CopyTestRestore, EveryChangedSectorIsWrittenBackAndChecked) {
  Dock dock = MakeDock(externalHub_->PortAt(1), SimBridgeParams{}, 1);
  Mark(*dock.bay[0], 1);
  Mark(*dock.bay[1], 2);
  const auto before0 = Sector62(*dock.bay[0]), before1 = Sector62(*dock.bay[1]);
  clNtDisk* first = ProgramDisk(1, dock.usb);
  clNtDisk* second = ProgramDisk(2, dock.usb);
  FlakyDisk flaky(*first, GetParam().failFrom, GetParam().failCount);
  const CopyTestResult result = RunCopyTest(flaky, *second, *first->GetScsi());
  EXPECT_EQ(result.outcome, GetParam().outcome);
  EXPECT_EQ(result.restored, GetParam().restored);
  // When the restore never succeeds, the first disk's old content cannot be expected, so the
  // result flag is the thing checked.
  if (GetParam().restored) {
    EXPECT_EQ(Sector62(*dock.bay[0]), before0);
  }
  EXPECT_EQ(Sector62(*dock.bay[1]), before1);
}

// Write 1 on the first disk places the mark and later ones restore it. RestoreRetried loses writes
// 2 and 3 and needs the fourth. RestoreNeverTakes still reports the port, since the copy was
// judged before the restore failed. MarkRefused loses write 1, so no copy is judged and the old
// content is still in place.
INSTANTIATE_TEST_SUITE_P(
    Writes, CopyTestRestore,
    ::testing::Values(RestoreCase{"Clean", 99, 0, CopyTestOutcome::kFirstOnPort0, true},
                      RestoreCase{"RestoreRetried", 2, 2, CopyTestOutcome::kFirstOnPort0, true},
                      RestoreCase{"RestoreNeverTakes", 2, 10, CopyTestOutcome::kFirstOnPort0, false},
                      RestoreCase{"MarkRefused", 1, 1, CopyTestOutcome::kNotRun, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Bay disks made from the partitioning tools' images.
class BayTables : public BayIdentification {
protected:
  // Runs once for the suite, so the images are built a single time. Without the tools tables_
  // stays null and SetUp skips; a failing script leaves made_ false and SetUp fails instead.
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "sgdisk", "truncate", "mkfs.fat", "dd"})) return;
    tables_ = new kvtest::TempDir;
    const std::string script = (kvtest::SourceDir() / "tests/fixtures/make_dock_tables.sh").string();
    made_ = kvtest::Run("bash '" + script + "' '" + tables_->path().string() + "'") == 0;
  }
  static void TearDownTestSuite() {
    delete tables_;
    tables_ = nullptr;
  }
  // The base SetUp goes first because googletest calls TearDown even after a skip or a failed
  // assertion in SetUp.
  void SetUp() override {
    BayIdentification::SetUp();
    if (!tables_) GTEST_SKIP() << "sfdisk, sgdisk, mkfs.fat, dd or truncate missing";
    ASSERT_TRUE(made_) << "make_dock_tables.sh failed";
  }
  // Works on a copy, so a test's writes never reach the shared image. The disk number in the file
  // name lets both bays use the same table.
  os::sim::SimDisk& TableDisk(clUsbDevice* usb, int number, const std::string& table) {
    const auto path = dir_ / (table + std::to_string(number) + ".img");
    std::filesystem::copy_file(tables_->path() / (table + ".img"), path);
    os::sim::SimDiskParams params = Params(number);
    params.parent = usb->devInst;
    return os::sim::AddSimDisk(params, clImageDisk::Open(path.string(), 512, number));
  }
  static kvtest::TempDir* tables_;
  static bool made_;
};
kvtest::TempDir* BayTables::tables_ = nullptr;
bool BayTables::made_ = false;

struct TablePair {
  const char* name;
  const char* first;
  const char* second;
  bool testRuns;
};

class BayTablePairs : public BayTables, public ::testing::WithParamInterface<TablePair> {};

// Marks go in before the dock is offered, so the comparison also covers disks where the sector
// lies inside a volume. When the copy test is held back, baysKnown stays false even though both
// letters are set.
TEST_P(BayTablePairs, CopyTestOnlyWhenSector62IsFreeOnBothDisks) {
  Dock dock;
  dock.usb = PlugUsbDevice(externalHub_->PortAt(1), docktest::kDockVendor, 0x2352);
  dock.bay[0] = &TableDisk(dock.usb, 1, GetParam().first);
  dock.bay[1] = &TableDisk(dock.usb, 2, GetParam().second);
  dock.bridge = os::sim::AttachSimBridge(SimBridgeParams{}, *dock.bay[0], dock.bay[1]);
  Mark(*dock.bay[0], 5);
  Mark(*dock.bay[1], 6);
  const auto before0 = Sector62(*dock.bay[0]), before1 = Sector62(*dock.bay[1]);
  auto created = Offer(dock);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->baysKnown, GetParam().testRuns);
  EXPECT_EQ(WritesOf62(*dock.bay[0]) > 0, GetParam().testRuns);
  EXPECT_EQ(WritesOf62(*dock.bay[1]) > 0, GetParam().testRuns);
  EXPECT_EQ(Sector62(*dock.bay[0]), before0);
  EXPECT_EQ(Sector62(*dock.bay[1]), before1);
  // The port query still letters the bays; the host copies in the meantime.
  EXPECT_EQ(created->Member(0).bay, 'A');
  EXPECT_EQ(created->Member(1).bay, 'B');
}

// One disk using the sector is enough to stop the test, whichever port it is on. A blank disk
// counts as free, while a volume without a partition table counts as using it.
INSTANTIATE_TEST_SUITE_P(Tables, BayTablePairs,
                         ::testing::Values(TablePair{"BothAligned", "aligned", "gptfree", true},
                                           TablePair{"SourceUsesSector62", "low", "aligned", false},
                                           TablePair{"DestinationUsesSector62", "aligned", "low", false},
                                           TablePair{"GptUsesSector62", "gptfree", "gpt", false},
                                           TablePair{"BlankDestination", "aligned", "blank", true},
                                           // A volume over the whole disk, no table in front of it.
                                           TablePair{"WholeDiskExt4", "aligned", "ext4disk", false},
                                           TablePair{"WholeDiskFat", "fatdisk", "blank", false}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
