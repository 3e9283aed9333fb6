// The drive list by letters and masks, the system drive, and the volume interfaces that
// give lettered drives their paths.
#include "tests/devices/drives/drive_fixture.h"

#include "common/files/special_folders.h"

namespace {
using drvtest::DriveTest;

TEST_F(DriveTest, TypeChangeReplacesTheDriveAndLostLettersAreRemoved) {
  ASSERT_EQ(SystemDriveLetter(), 'C');
  os::sim::SimVolume& c = os::sim::AddSimVolume(Volume('C', 0, 0, 1 << 20));
  os::sim::SimVolume& e = os::sim::AddSimVolume(Volume('E', 0, 0, 1 << 20));
  clNtDriveList drives;
  drives.Enumerate();
  EXPECT_EQ(drives.lastMask, (1u << 2) | (1u << 4));
  clDrive* oldE = drives.FindByLetter('E');
  ASSERT_NE(oldE, nullptr);
  EXPECT_EQ(drives.systemDrive, drives.FindByLetter('C'));
  EXPECT_EQ(oldE->driveType, DriveType::Fixed);
  EXPECT_TRUE(oldE->IsMediaPresent());

  // The letter now names a stick; C goes away.
  e.params.driveType = os::kDriveRemovable;
  os::sim::VanishSimVolume(c);
  drives.changed = false;
  drives.Enumerate();
  EXPECT_TRUE(drives.changed);
  EXPECT_TRUE(oldE->removed);
  clDrive* newE = drives.FindByLetter('E');
  ASSERT_NE(newE, nullptr);
  EXPECT_NE(newE, oldE);
  EXPECT_EQ(newE->driveType, DriveType::Removable);
  EXPECT_FALSE(newE->IsMediaPresent());
  EXPECT_EQ(drives.FindByLetter('C'), nullptr);
  EXPECT_EQ(drives.systemDrive, nullptr);
}

TEST_F(DriveTest, MaskOperationsAnswerTheLastDriveTouched) {
  for (char letter : {'D', 'G', 'K'}) os::sim::AddSimVolume(Volume(letter, 0, 0, 1 << 20));
  clNtDriveList drives;
  const std::uint32_t dg = (1u << 3) | (1u << 6);
  const std::uint32_t all = dg | (1u << 10);
  clDrive* last = drives.AddByMask(dg);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->letter, 'G');
  EXPECT_EQ(drives.FindByLetter('K'), nullptr);
  EXPECT_EQ(drives.AddByMask(all)->letter, 'K');
  EXPECT_EQ(drives.MediaRemovedByMask(1u << 3)->letter, 'D');
  EXPECT_FALSE(drives.FindByLetter('d')->IsMediaPresent());
  EXPECT_EQ(drives.FindByLetter('D')->totalBytes, 0u);
  EXPECT_EQ(drives.MediaArrivedByMask(dg)->letter, 'G');
  EXPECT_TRUE(drives.FindByLetter('D')->IsMediaPresent());
  EXPECT_EQ(drives.CloseByMask(all)->letter, 'K');
  // Letters without a drive touch nothing.
  EXPECT_EQ(drives.MarkRemovedByMask(1u << 25), nullptr);
  EXPECT_EQ(drives.MarkRemovedByMask(dg)->letter, 'G');
  EXPECT_EQ(drives.FindByLetter('D'), nullptr);
  EXPECT_EQ(drives.FindByLetter('G'), nullptr);
  EXPECT_NE(drives.FindByLetter('K'), nullptr);
  EXPECT_EQ(drives.AddOrRefresh('1'), nullptr);
}

TEST_F(DriveTest, VolumeInterfacesGiveLetteredDrivesTheirPaths) {
  // E is matched by its volume device name; F, removable, was never asked for its name
  // and is matched by its DOS device target; the third volume has no letter.
  os::sim::SimVolumeParams e = Volume('E', 0, 0, 1 << 20);
  e.interfacePath = drvtest::VolumePathFor(1);
  os::sim::SimVolumeParams f = Volume('F', 0, 0, 1 << 20);
  f.interfacePath = drvtest::VolumePathFor(2);
  f.driveType = os::kDriveRemovable;
  os::sim::SimVolumeParams hidden = Volume(0, 0, 0, 1 << 20);
  hidden.interfacePath = drvtest::VolumePathFor(3);
  hidden.deviceName = "\\Device\\HarddiskVolume9";
  const os::sim::SimVolume& ev = os::sim::AddSimVolume(e);
  const os::sim::SimVolume& fv = os::sim::AddSimVolume(f);
  os::sim::AddSimVolume(hidden);
  clNtDriveList drives;
  drives.Enumerate();

  auto* de = static_cast<clNtDrive*>(drives.FindByLetter('E'));
  auto* df = static_cast<clNtDrive*>(drives.FindByLetter('F'));
  ASSERT_TRUE(de && df);
  EXPECT_EQ(drives.ChildCount(), 2u);
  const struct {
    clNtDrive* drive;
    const os::sim::SimVolume& volume;
    const char* name;
  } cases[] = {{de, ev, "\\Device\\HarddiskVolumeE"}, {df, fv, "\\Device\\HarddiskVolumeF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.drive->devicePath, c.volume.DevicePath());
    EXPECT_EQ(c.drive->devInst, c.volume.node);
    EXPECT_EQ(c.drive->volumeDeviceName, c.name);
    EXPECT_STREQ(c.drive->GetDevicePath(), c.volume.DevicePath().c_str());
  }
  EXPECT_EQ(drives.FindByVolumeName("\\device\\harddiskvolumee"), de);
  EXPECT_EQ(drives.FindByDosTarget("\\DEVICE\\HARDDISKVOLUMEF"), df);
  EXPECT_EQ(drives.FindByVolumeName("\\Device\\HarddiskVolume9"), nullptr);
  EXPECT_STREQ(de->GetFriendlyName(), "E:");

  // A known path passes the open test but is not asked for its name again.
  const auto named = [&] {
    return CountOf(ev.requests, os::kIoctlMountdevQueryDeviceName) +
           CountOf(fv.requests, os::kIoctlMountdevQueryDeviceName);
  };
  const std::size_t before = named();
  drives.EnumerateVolumeInterfaces();
  EXPECT_EQ(named(), before);
  EXPECT_EQ(drives.ChildCount(), 2u);
}

TEST_F(DriveTest, DriveWithoutLetterIsNamedByItsDeviceNode) {
  os::sim::SimVolumeParams p = Volume(0, 0, 0, 1 << 20);
  p.description = "Generic volume";
  const os::sim::SimVolume& v = os::sim::AddSimVolume(p);
  clNtDrive drive;
  drive.devInst = v.node;
  EXPECT_STREQ(drive.GetFriendlyName(), "Generic volume");
  EXPECT_EQ(drive.GetDevicePath(), nullptr);
  // Nothing to open it by.
  EXPECT_EQ(drive.OpenVolume(), os::kInvalidHandle);
  EXPECT_EQ(v.openNames.size(), 0u);
}
}  // namespace
