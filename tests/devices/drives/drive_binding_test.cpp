// Volumes find their disks by the device number the volume reports (or, when it reports
// none, by its first disk extent) and lose them when the disk goes.
#include "tests/devices/drives/drive_fixture.h"

namespace {
using drvtest::DriveTest;

struct NumberCase {
  const char* name;
  std::optional<std::int32_t> reported;  // IOCTL_STORAGE_GET_DEVICE_NUMBER; none = fails
  std::uint32_t deviceType;
  std::uint32_t firstExtentDisk;
  std::int32_t expectedNumber;  // what GetDiskNumber answers, and the disk it binds to (-1 none)
};

class DiskNumberTest : public DriveTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(DiskNumberTest, BindsToTheDiskOfItsNumber) {
  const NumberCase& c = GetParam();
  AddDisk(1);
  AddDisk(2);
  os::sim::SimVolumeParams p = Volume('E', c.firstExtentDisk, 1024 * 1024, 512 * 1024);
  p.deviceNumber = c.reported;
  p.deviceType = c.deviceType;
  os::sim::AddSimVolume(p);

  clDeviceTree tree;
  const auto [disks, drives] = EnumerateLists<clNtDiskList, clNtDriveList>(tree);

  clDrive* e = drives->FindByLetter('E');
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetDiskNumber(), c.expectedNumber);
  clDisk* disk = e->GetDisk();
  if (c.expectedNumber < 0) {
    EXPECT_EQ(disk, nullptr);
    EXPECT_EQ(e->parent, nullptr);
  } else {
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->deviceNumber, c.expectedNumber);
    EXPECT_FALSE(e->announced);
  }
  // Every query closes the volume again.
  EXPECT_EQ(os::sim::SimVolumeAt(0).opens, os::sim::SimVolumeAt(0).closes);
}

INSTANTIATE_TEST_SUITE_P(Numbers, DiskNumberTest,
                         ::testing::Values(NumberCase{"Reported", 2, os::kFileDeviceDisk, 2, 2},
                                           NumberCase{"ExtentWhenNotReported", std::nullopt, os::kFileDeviceDisk, 1, 1},
                                           NumberCase{"CdRomTypeIsNoDisk", 2, os::kFileDeviceCdRom, 2, -1},
                                           NumberCase{"NoNumber", -1, os::kFileDeviceDisk, 2, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriveTest, UnknownNumberLeavesTheDriveToBeToldAgain) {
  AddDisk(1);
  os::sim::SimVolumeParams p = Volume('E', 1, 0, 512 * 1024);
  p.deviceNumber = std::nullopt;
  p.extents.clear();
  os::sim::AddSimVolume(p);
  clNtDiskList disks;
  clNtDriveList drives;
  disks.Enumerate();
  drives.Enumerate();
  clDrive* e = drives.FindByLetter('E');
  ASSERT_NE(e, nullptr);
  e->announced = true;
  EXPECT_FALSE(e->Attach(disks.FirstDevice()));
  EXPECT_FALSE(e->announced);
  EXPECT_EQ(e->parent, nullptr);
}

TEST_F(DriveTest, DriveGoesWithItsDisk) {
  os::sim::SimDisk& simDisk = AddDisk(1);
  AddDisk(2);
  os::sim::AddSimVolume(Volume('E', 1, 0, 512 * 1024));
  os::sim::AddSimVolume(Volume('F', 2, 0, 512 * 1024));
  clDeviceTree tree;
  const auto [disks, drives] = EnumerateLists<clNtDiskList, clNtDriveList>(tree);
  clDrive* e = drives->FindByLetter('E');
  clDrive* f = drives->FindByLetter('F');
  ASSERT_TRUE(e && f && e->GetDisk() && f->GetDisk());
  EXPECT_NE(e->GetDisk(), f->GetDisk());

  os::sim::VanishSimDisk(simDisk);
  disks->changed = false;
  drives->changed = false;
  tree.RefreshAll();
  tree.RelationPass();
  EXPECT_TRUE(e->removed);
  EXPECT_EQ(e->parent, nullptr);
  EXPECT_FALSE(f->removed);
  EXPECT_NE(f->GetDisk(), nullptr);
}

TEST_F(DriveTest, HeadsComeFromTheBoundDiskElseTheVolume) {
  os::sim::SimDiskParams dp = Params(1);
  dp.tracksPerCylinder = 16;
  AddDisk(dp, 8192);
  os::sim::SimVolumeParams p = Volume('E', 1, 0, 512 * 1024);
  p.label = "KESTOVAR SRC";
  os::sim::AddSimVolume(p);
  os::sim::AddSimVolume(Volume('F', 7, 0, 512 * 1024));
  clDeviceTree tree;
  const auto [disks, drives] = EnumerateLists<clNtDiskList, clNtDriveList>(tree);
  auto* e = static_cast<clWinDrive*>(drives->FindByLetter('E'));
  auto* f = static_cast<clWinDrive*>(drives->FindByLetter('F'));
  ASSERT_TRUE(e && f && e->GetDisk());
  EXPECT_EQ(f->GetDisk(), nullptr);
  EXPECT_EQ(e->GetHeads(), 16);
  EXPECT_EQ(f->GetHeads(), 255);  // what the simulated volume's geometry tells
  EXPECT_EQ(e->GetLabel(), "KESTOVAR SRC");
  EXPECT_EQ(f->GetLabel(), "");
}

TEST_F(DriveTest, ReleasingTheDiskFlushesAndClosesItsVolume) {
  AddDisk(1);
  os::sim::AddSimVolume(Volume('E', 1, 0, 512 * 1024));
  clDeviceTree tree;
  const auto [disks, drives] = EnumerateLists<clNtDiskList, clNtDriveList>(tree);
  clDrive* e = drives->FindByLetter('E');
  ASSERT_TRUE(e && e->GetDisk());
  std::vector<std::uint8_t> sector(512);
  ASSERT_TRUE(e->ReadSectors(0, 0, sector.data(), 1));
  const os::sim::SimVolume& v = os::sim::SimVolumeAt(0);
  ASSERT_EQ(v.opens, v.closes + 1);  // the transfer keeps its handle
  EXPECT_FALSE(e->ReleaseFor(disks->NextDevice(disks->FirstDevice())));
  EXPECT_TRUE(e->ReleaseFor(e->GetDisk()));
  EXPECT_EQ(v.flushes, 1u);
  EXPECT_EQ(v.opens, v.closes);
}
}  // namespace
