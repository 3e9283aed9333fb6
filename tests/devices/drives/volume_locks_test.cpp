// The volumes of a disk locked and dismounted before the disk is written raw: every one
// the system lists on that disk, by letter or by interface alone, and no other.
#include "tests/devices/drives/drive_fixture.h"

#include <vector>

#include "devices/nt/nt_disk.h"
#include "devices/nt/volume_locks.h"
#include "os/device_io.h"
#include "os/file.h"
#include "os/volume.h"

namespace {
using drvtest::DriveTest;
constexpr std::uint64_t kMiB = 1024 * 1024;

class VolumeLocks : public DriveTest {
protected:
  void SetUp() override {
    DriveTest::SetUp();
    AddDisk(1, 8192);
    destination_ = &AddDisk(2, 8192);
    other_ = &AddVolumeWith(Volume('E', 1, kMiB, kMiB), "");
    lettered_ = &AddVolumeWith(Volume('F', 2, kMiB, kMiB), drvtest::VolumePathFor(5));
    os::sim::SimVolumeParams p = Volume(0, 2, 2 * kMiB, kMiB);
    p.dosTarget.clear();
    p.deviceName = "\\Device\\HarddiskVolume9";
    unlettered_ = &AddVolumeWith(p, drvtest::VolumePathFor(6));
    os::sim::SimVolumeParams cd;
    cd.letter = 'G';
    cd.driveType = os::kDriveCdrom;
    cd.deviceType = os::kFileDeviceCdRom;
    os::sim::AddSimVolume(cd);
  }

  static os::sim::SimVolume& AddVolumeWith(os::sim::SimVolumeParams p, const std::string& path) {
    p.interfacePath = path;
    p.fileSystem = "FAT";
    return os::sim::AddSimVolume(p);
  }

  // A raw write of one sector at the byte offset of disk 2 went through.
  bool RawWrite(std::uint64_t offset) {
    const std::string name = "\\\\.\\" + destination_->DevicePath();
    const os::Handle h = os::CreateFileA(name.c_str(), os::kGenericRead | os::kGenericWrite,
                                         os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
    EXPECT_NE(h, os::kInvalidHandle);
    std::vector<std::uint8_t> sector(512, 0x33);
    std::uint32_t done = 0;
    const bool ok = os::WriteFileAt(h, offset, sector.data(), 512, done);
    os::CloseHandle(h);
    return ok;
  }

  os::sim::SimDisk* destination_ = nullptr;
  os::sim::SimVolume* other_ = nullptr;
  os::sim::SimVolume* lettered_ = nullptr;
  os::sim::SimVolume* unlettered_ = nullptr;
};

TEST_F(VolumeLocks, EveryVolumeOfTheDiskIsLockedAndDismountedOnceAndNoOther) {
  ASSERT_FALSE(RawWrite(kMiB));
  ASSERT_FALSE(RawWrite(2 * kMiB));
  clVolumeLocks locks;
  std::string refused = "x";
  ASSERT_TRUE(locks.Hold(2, false, refused));
  EXPECT_EQ(refused, "");
  EXPECT_EQ(locks.HeldCount(), 2u) << "F: is listed by letter and by interface, and held once";
  for (os::sim::SimVolume* v : {lettered_, unlettered_}) {
    EXPECT_NE(v->lockedBy, 0u);
    EXPECT_TRUE(v->dismounted);
    EXPECT_EQ(CountOf(v->requests, os::kFsctlLockVolume), 1u);
    EXPECT_EQ(CountOf(v->requests, os::kFsctlDismountVolume), 1u);
  }
  EXPECT_TRUE(RawWrite(kMiB));
  EXPECT_TRUE(RawWrite(2 * kMiB));
  // The other disk's volume is only looked at.
  EXPECT_EQ(other_->lockedBy, 0u);
  EXPECT_FALSE(other_->dismounted);
  EXPECT_EQ(CountOf(other_->requests, os::kFsctlLockVolume), 0u);
  for (std::uint32_t access : other_->openAccess) EXPECT_EQ(access & os::kGenericWrite, 0u);
  EXPECT_EQ(other_->opens, other_->closes);

  locks.Release();
  EXPECT_EQ(lettered_->lockedBy, 0u);
  EXPECT_EQ(unlettered_->lockedBy, 0u);
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}

TEST_F(VolumeLocks, TheDiskHoldsItsVolumesPastCloseDeviceAndDismountsThemAgainAfterALayoutChange) {
  clNtDiskList list;
  list.Enumerate();
  clNtDisk* disk = nullptr;
  for (clDevice* d = list.FirstDevice(); d; d = list.NextDevice(d))
    if (static_cast<clNtDisk*>(d)->DiskNumber() == 2) disk = static_cast<clNtDisk*>(d);
  ASSERT_NE(disk, nullptr);
  std::string refused;
  ASSERT_TRUE(disk->DismountVolumes(refused));
  disk->CloseDevice();
  EXPECT_NE(lettered_->lockedBy, 0u);
  ASSERT_TRUE(disk->ClearDriveLayout(0x12345678));
  EXPECT_FALSE(lettered_->dismounted) << "the new table mounts the volumes again";
  EXPECT_FALSE(unlettered_->dismounted);
  EXPECT_TRUE(RawWrite(kMiB)) << "the lock still holds";
  ASSERT_TRUE(disk->DismountVolumes(refused));
  for (os::sim::SimVolume* v : {lettered_, unlettered_}) {
    EXPECT_TRUE(v->dismounted);
    EXPECT_EQ(CountOf(v->requests, os::kFsctlLockVolume), 1u);
    EXPECT_EQ(CountOf(v->requests, os::kFsctlDismountVolume), 2u);
  }
  disk->ReleaseVolumes();
  EXPECT_EQ(lettered_->lockedBy, 0u);
  EXPECT_EQ(unlettered_->lockedBy, 0u);
  ASSERT_TRUE(disk->ClearDriveLayout(0x12345678));
  EXPECT_FALSE(RawWrite(kMiB));
}

TEST_F(VolumeLocks, AHeldVolumeThatLeftWithItsPartitionIsLetGoAndOneThatStaysMustDismount) {
  clVolumeLocks locks;
  std::string refused;
  ASSERT_TRUE(locks.Hold(2, false, refused));
  ASSERT_EQ(locks.HeldCount(), 2u);
  os::sim::VanishSimVolume(*unlettered_);
  ASSERT_TRUE(locks.Hold(2, false, refused)) << refused;
  EXPECT_EQ(locks.HeldCount(), 1u);
  EXPECT_EQ(unlettered_->lockedBy, 0u) << "its handle is closed";
  EXPECT_EQ(CountOf(lettered_->requests, os::kFsctlDismountVolume), 2u);

  // One still on the disk whose dismount is refused goes on guarding it.
  lettered_->dismountError = os::kErrorAccessDenied;
  EXPECT_FALSE(locks.Hold(2, false, refused));
  EXPECT_EQ(refused, "F:");
  EXPECT_EQ(locks.HeldCount(), 1u) << "kept until Release";
  locks.Release();
  EXPECT_EQ(lettered_->lockedBy, 0u);
}

struct RefusalCase {
  const char* what;
  bool letteredInUse, unletteredInUse;
  std::uint32_t letteredWriteOpenError;
  std::string refused;  // "PATH": the unlettered volume's device path
  std::size_t held;     // what stays held until Release
  std::size_t pauses;
};

class VolumeLockRefusals : public VolumeLocks, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(VolumeLockRefusals, NameTheVolumeThatCannotBeHeld) {
  const RefusalCase& c = GetParam();
  lettered_->inUse = c.letteredInUse;
  unlettered_->inUse = c.unletteredInUse;
  lettered_->writeOpenError = c.letteredWriteOpenError;
  devtest::RecordingWait wait;
  clVolumeLocks locks;
  locks.retryWait = &wait;
  std::string refused;
  EXPECT_FALSE(locks.Hold(2, false, refused));
  EXPECT_EQ(refused, c.refused == "PATH" ? unlettered_->DevicePath() : c.refused);
  EXPECT_EQ(locks.HeldCount(), c.held);
  EXPECT_EQ(wait.pauses.size(), c.pauses);
  for (std::uint32_t pause : wait.pauses) EXPECT_EQ(pause, kVolumeLockRetryPauseMs);
  for (os::sim::SimVolume* v : {lettered_, unlettered_})
    if (v->inUse) EXPECT_EQ(v->lockedBy, 0u);
  locks.Release();
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
  EXPECT_EQ(lettered_->lockedBy, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, VolumeLockRefusals,
    ::testing::Values(RefusalCase{"LetteredInUse", true, false, 0, "F:", 0, kVolumeLockRetries},
                      RefusalCase{"UnletteredInUse", false, true, 0, "PATH", 1, kVolumeLockRetries},
                      RefusalCase{"LetteredNotWritable", false, false, os::kErrorAccessDenied, "F:", 0, 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(VolumeLocks, AUserReachesTheVolumesThroughTheProxyOnlyWhereTheDiskIsReachedSo) {
  BecomeUser();
  clVolumeLocks direct;
  std::string refused;
  EXPECT_FALSE(direct.Hold(2, false, refused)) << "a user may not open a volume for writing";
  EXPECT_EQ(refused, "F:");
  EXPECT_EQ(lettered_->lockedBy, 0u);

  clVolumeLocks proxied;
  ASSERT_TRUE(proxied.Hold(2, true, refused));
  EXPECT_EQ(proxied.HeldCount(), 2u);
  EXPECT_TRUE(lettered_->openedThroughProxy);
  EXPECT_NE(lettered_->lockedBy, 0u);
  EXPECT_TRUE(unlettered_->dismounted);
  EXPECT_EQ(other_->lockedBy, 0u);
  proxied.Release();
  EXPECT_EQ(os::sim::OpenDeviceHandles(), 0u);
}
}  // namespace
