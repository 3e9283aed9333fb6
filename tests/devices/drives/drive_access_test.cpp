// How volumes are opened, their free space and their sectors.
#include "tests/devices/drives/drive_fixture.h"

#include "common/system/os_version.h"
#include "os/file.h"

namespace {
using drvtest::DriveTest;

struct OpenCase {
  const char* name;
  bool administrator;
  bool proxyInstalled;
  std::uint32_t driveType;
  bool hasPath;
  // What the volume saw: the name of each open, and whether the last one went through
  // the proxy and could write.
  std::vector<std::string> expectedNames;
  bool opens;
  bool throughProxy;
  bool writable;
};

class OpenTest : public DriveTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, FallsBackFromReadWriteToReadOnlyNeverThroughTheProxy) {
  const OpenCase& c = GetParam();
  os::sim::SetProxyDriverInstalled(c.proxyInstalled);
  os::sim::SimVolumeParams p = Volume('E', 0, 0, 1 << 20);
  p.driveType = c.driveType;
  if (c.hasPath) p.interfacePath = drvtest::VolumePathFor(4);
  os::sim::SimVolume& v = os::sim::AddSimVolume(p);
  if (!c.administrator) BecomeUser();
  ASSERT_EQ(HasVolumeAccess(), c.administrator);
  clNtDrive drive;
  drive.letter = 'E';
  drive.driveType = DriveTypeOf(c.driveType);
  if (c.hasPath) drive.SetDevicePath(v.DevicePath().c_str());
  v.openNames.clear();
  const os::Handle h = drive.OpenVolume();
  EXPECT_EQ(h != os::kInvalidHandle, c.opens);
  std::vector<std::string> expected;
  for (const std::string& n : c.expectedNames) expected.push_back(n == "PATH" ? "\\\\.\\" + v.DevicePath() : n);
  EXPECT_EQ(v.openNames, expected);
  if (c.opens) {
    ASSERT_FALSE(v.openAccess.empty());
    EXPECT_EQ(v.openedThroughProxy, c.throughProxy);
    EXPECT_EQ((v.openAccess.back() & os::kGenericWrite) != 0, c.writable);
    // The handle is kept until closed.
    EXPECT_EQ(drive.OpenVolume(), h);
  }
  drive.CloseDevice();
  EXPECT_EQ(v.opens, v.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, OpenTest,
    ::testing::Values(
        OpenCase{"Administrator", true, true, os::kDriveFixed, false, {"\\\\.\\E:"}, true, false, true},
        OpenCase{"UserWithProxyInstalled", false, true, os::kDriveFixed, false, {"\\\\.\\E:", "\\\\.\\E:"}, true, false,
                 false},
        OpenCase{"UserReadOnly", false, false, os::kDriveFixed, false, {"\\\\.\\E:", "\\\\.\\E:"}, true, false, false},
        OpenCase{"RemovableByPath", true, true, os::kDriveRemovable, true, {"PATH"}, true, false, true},
        OpenCase{"RemovableWithoutPath", true, true, os::kDriveRemovable, false, {}, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriveTest, FreeSpaceFollowsTheMediaAndANewSizeRefreshesTheDisk) {
  os::sim::SimDiskParams dp = Params(1);
  dp.removableMedia = true;
  AddDisk(dp, 4096);
  os::sim::SimVolumeParams p = Volume('E', 1, 0, 1 << 20);
  p.driveType = os::kDriveRemovable;
  p.totalBytes = 1 << 20;
  p.freeBytes = 300000;
  os::sim::SimVolume& v = os::sim::AddSimVolume(p);
  clNtDiskList disks;
  disks.Enumerate();
  clDisk* disk = static_cast<clDisk*>(disks.FirstDevice());
  ASSERT_NE(disk, nullptr);
  clNtDrive drive;
  drive.letter = 'E';
  drive.Probe();
  drive.parent = disk;
  ASSERT_EQ(disk->GetSectorCount(), 4096u);

  EXPECT_EQ(drive.GetFreeBytes(), 300000u);
  EXPECT_TRUE(drive.IsMediaPresent());
  EXPECT_EQ(drive.totalBytes, 1u << 20);
  // The first size seen already counted as new.
  EXPECT_EQ(disk->sectorCount, 0u);
  ASSERT_EQ(disk->GetSectorCount(), 4096u);
  EXPECT_EQ(drive.GetFreeBytes(), 300000u);
  EXPECT_EQ(disk->sectorCount, 4096u);

  v.params.totalBytes = 2 << 20;
  EXPECT_EQ(drive.GetFreeBytes(), 300000u);
  EXPECT_EQ(disk->sectorCount, 0u);

  v.params.mediaPresent = false;
  EXPECT_EQ(drive.GetFreeBytes(), 0u);
  EXPECT_FALSE(drive.IsMediaPresent());
  EXPECT_EQ(drive.totalBytes, 0u);
}

TEST_F(DriveTest, SectorsAreRelativeToTheVolume) {
  os::sim::SimDisk& disk = AddDisk(1, 4096);
  constexpr std::uint64_t kStart = 1000 * 512;
  os::sim::AddSimVolume(Volume('E', 1, kStart, 100 * 512));
  std::vector<std::uint8_t> pattern(2 * 512);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 13 + 5);
  ASSERT_TRUE(disk.image->Write(1010, pattern.data(), 2));

  clNtDriveList drives;
  drives.Enumerate();
  clDrive* e = drives.FindByLetter('E');
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetSectorSize(), 512u);
  std::vector<std::uint8_t> read(pattern.size());
  ASSERT_TRUE(e->ReadSectors(10, 0, read.data(), 2));
  EXPECT_EQ(read, pattern);

  std::vector<std::uint8_t> written(512, 0xA7);
  ASSERT_TRUE(e->WriteSectors(99, 0, written.data(), 1));
  std::vector<std::uint8_t> onDisk(512);
  ASSERT_TRUE(disk.image->Read(1099, onDisk.data(), 1));
  EXPECT_EQ(onDisk, written);
  ASSERT_TRUE(e->FillSectors(0, 3, 0x5C));
  ASSERT_TRUE(disk.image->Read(1002, onDisk.data(), 1));
  EXPECT_EQ(onDisk, std::vector<std::uint8_t>(512, 0x5C));
  // Nothing past the volume's end, and the disk beyond it is untouched.
  EXPECT_FALSE(e->WriteSectors(100, 0, written.data(), 1));
  ASSERT_TRUE(disk.image->Read(1100, onDisk.data(), 1));
  EXPECT_EQ(onDisk, std::vector<std::uint8_t>(512, 0));
  const os::sim::SimVolume& v = os::sim::SimVolumeAt(0);
  // The failed write was tried twice, the second time on a fresh handle.
  EXPECT_EQ(v.writes, 4u);
  e->CloseDevice();
  EXPECT_EQ(v.opens, v.closes);
}
}  // namespace
