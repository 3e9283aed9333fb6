// The simulated machine refuses raw writes through a disk into a mounted volume, as
// Windows has since Vista, until the volume is locked or dismounted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/device_io.h"
#include "os/file.h"
#include "os/volume.h"
#include "os/sim/devices/image_disk.h"
#include "os/sim/devices/sim_disks.h"
#include "os/sim/devices/sim_volumes.h"
#include "os/sim/sim_machine.h"
#include "tests/support/temp_dir.h"

namespace {
constexpr std::uint32_t kSector = 512;
constexpr std::uint64_t kDiskSectors = 8192;
// The volume starts at 1 MiB and covers sectors 2048 to 6143 of the 8192, which leaves room for
// writes both before and after it.
constexpr std::uint64_t kVolumeStart = 2048 * kSector;  // bytes
constexpr std::uint64_t kVolumeBytes = 4096 * kSector;
constexpr char kDiskPath[] = "\\\\?\\usbstor#disk&ven_kestovar&prod_bay_2#0000002&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
// The same device as kDiskPath in upper case and with the other prefix. The tests register the
// disk under one spelling and open it by the other, so they rely on names matching without regard
// to case.
constexpr char kDiskName[] = "\\\\.\\USBSTOR#DISK&VEN_KESTOVAR&PROD_BAY_2#0000002&0#{53F56307-B6BF-11D0-94F2-00A0C91EFB8B}";
constexpr std::uint32_t kReadWrite = os::kGenericRead | os::kGenericWrite;

// Each test starts with one disk, number 2, and a mounted FAT volume F: that lies on it. The disk
// number in the volume's extent is what ties the two together; tests change the volume through
// volume_ and watch what happens to raw writes on the disk.
class VolumeMounts : public ::testing::Test {
protected:
  void SetUp() override {
    os::sim::ResetMachine();
    os::sim::SimDiskParams p;
    p.interfacePath = kDiskPath;
    p.deviceNumber = 2;
    // The simulated machine keeps the disk, and the volume below; the fixture only borrows
    // pointers to them, which must not be used once the machine has been reset.
    disk_ = &os::sim::AddSimDisk(p, clImageDisk::Create((dir_.path() / "disk.img").string(), kSector, kDiskSectors, 2));
    os::sim::SimVolumeParams v;
    v.letter = 'F';
    v.deviceNumber = 2;
    // An extent is the disk number, then the start and the length in bytes, not in sectors.
    v.extents = {{2, kVolumeStart, kVolumeBytes}};
    v.fileSystem = "FAT";
    volume_ = &os::sim::AddSimVolume(v);
  }
  // Runs before dir_ is destroyed, so the machine is reset while the directory with the disk
  // images still exists.
  void TearDown() override { os::sim::ResetMachine(); }

  // Sharing both read and write lets several handles be open at once, so a refusal in these tests
  // comes from the volume's state and not from the share mode.
  static os::Handle Open(const char* name, std::uint32_t access) {
    return os::CreateFileA(name, access, os::kFileShareRead | os::kFileShareWrite, os::kOpenExisting, 0);
  }
  // One raw write through a disk handle; the error, 0 when it went through.
  std::uint32_t WriteAt(std::uint64_t offset, std::uint32_t bytes) {
    // Each write opens its own disk handle and closes it again, so nothing carries over between
    // calls except the state of the machine.
    const os::Handle disk = Open(kDiskName, kReadWrite);
    EXPECT_NE(disk, os::kInvalidHandle);
    std::vector<std::uint8_t> data(bytes, 0x5A);
    std::uint32_t done = 0;
    const bool ok = os::WriteFileAt(disk, offset, data.data(), bytes, done);
    // Read before CloseHandle, which could replace the last error.
    const std::uint32_t error = ok ? 0 : os::LastError();
    os::CloseHandle(disk);
    return error;
  }
  // Lock, unlock and dismount carry no data in either direction, so both buffers stay empty.
  static bool Ask(os::Handle volume, std::uint32_t code) {
    std::uint32_t returned = 0;
    return os::DeviceIoControl(volume, code, nullptr, 0, nullptr, 0, returned);
  }
  // Sectors 2056 to 2059 of the disk, well inside the volume, so the result depends on the
  // volume's state and not on its edges.
  std::uint32_t WriteIntoVolume() { return WriteAt(kVolumeStart + 8 * kSector, 4 * kSector); }

  kvtest::TempDir dir_;
  os::sim::SimDisk* disk_ = nullptr;
  os::sim::SimVolume* volume_ = nullptr;
};

// One shared sector is enough to refuse a whole write: the row across the start covers sectors
// 2047 and 2048, and only the second belongs to the volume. The rows next to either edge show that
// the neighbouring sectors stay writable.
TEST_F(VolumeMounts, WritesThatTouchAMountedVolumeAreRefused) {
  struct Case {
    const char* what;
    std::uint64_t offset;
    std::uint32_t bytes;
    std::uint32_t error;
  } cases[] = {
      {"sector 0", 0, kSector, 0},
      {"just before the volume", kVolumeStart - 4 * kSector, 4 * kSector, 0},
      {"its first sector", kVolumeStart, kSector, os::kErrorAccessDenied},
      {"across its start", kVolumeStart - kSector, 2 * kSector, os::kErrorAccessDenied},
      {"inside", kVolumeStart + 100 * kSector, 64 * kSector, os::kErrorAccessDenied},
      {"its last sector", kVolumeStart + kVolumeBytes - kSector, kSector, os::kErrorAccessDenied},
      {"just after it", kVolumeStart + kVolumeBytes, kSector, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteAt(c.offset, c.bytes), c.error) << c.what;
  // A refused write never reaches the medium.
  std::vector<std::uint8_t> sector(kSector, 1);
  // Reads the image directly, by sector number and past the guard. The buffer starts as ones and
  // the writes carried 0x5A, so zeros can only be the untouched content of the new image.
  ASSERT_TRUE(disk_->image->Read(kVolumeStart / kSector, sector.data(), 1));
  EXPECT_EQ(sector, std::vector<std::uint8_t>(kSector, 0));
  std::size_t refused = 0;
  // Adds 1 for each refused transfer. The four are the first sector, the write across the start,
  // the one inside and the last sector.
  for (const os::sim::TransferRecord& t : disk_->transfers) refused += !t.ok && t.error == os::kErrorAccessDenied;
  EXPECT_EQ(refused, 4u) << "each refusal is on the disk's record";
}

TEST_F(VolumeMounts, OnlyAMountedFileSystemGuards) {
  struct Case {
    const char* what;
    std::string fileSystem;
    bool mediaPresent, present;
    std::uint32_t error;
  } cases[] = {
      {"FAT", "FAT", true, true, os::kErrorAccessDenied},
      {"NTFS", "NTFS", true, true, os::kErrorAccessDenied},
      {"no file system recognised", "", true, true, 0},
      {"RAW", "RAW", true, true, 0},
      {"no media", "FAT", false, true, 0},
      {"gone", "FAT", true, false, 0},
  };
  for (const Case& c : cases) {
    // Every row sets all three fields on the same volume, so no row depends on what the one before
    // it left behind.
    volume_->params.fileSystem = c.fileSystem;
    volume_->params.mediaPresent = c.mediaPresent;
    volume_->present = c.present;
    EXPECT_EQ(WriteIntoVolume(), c.error) << c.what;
  }
}

TEST_F(VolumeMounts, ALockLetsWritesThroughUntilItsHandleCloses) {
  const os::Handle volume = Open("\\\\.\\F:", kReadWrite);
  ASSERT_NE(volume, os::kInvalidHandle);
  ASSERT_TRUE(Ask(volume, os::kFsctlLockVolume));
  // This write uses a disk handle of its own, so the lock opens the volume's sectors to raw writes
  // in general and not just to the handle that holds it.
  EXPECT_EQ(WriteIntoVolume(), 0u);
  // A locked volume is its locker's: nobody else opens it, nor locks it again.
  EXPECT_EQ(Open("\\\\.\\F:", os::kGenericRead), os::kInvalidHandle);
  EXPECT_EQ(os::LastError(), os::kErrorAccessDenied);
  // The holder is refused too: locks do not nest, and a second request on the same handle fails
  // and leaves the first lock in place.
  EXPECT_FALSE(Ask(volume, os::kFsctlLockVolume));
  EXPECT_EQ(os::LastError(), os::kErrorAccessDenied);

  ASSERT_TRUE(Ask(volume, os::kFsctlUnlockVolume));
  // The guard is back at once, although the volume handle is still open.
  EXPECT_EQ(WriteIntoVolume(), os::kErrorAccessDenied);
  EXPECT_FALSE(Ask(volume, os::kFsctlUnlockVolume));
  EXPECT_EQ(os::LastError(), os::kErrorNotLocked);

  // Locked once more so that closing the handle, with no unlock before it, is what ends the lock
  // this time.
  ASSERT_TRUE(Ask(volume, os::kFsctlLockVolume));
  EXPECT_EQ(WriteIntoVolume(), 0u);
  ASSERT_TRUE(os::CloseHandle(volume));
  // A lockedBy of 0 means that nobody holds the volume.
  EXPECT_EQ(volume_->lockedBy, 0u);
  EXPECT_EQ(WriteIntoVolume(), os::kErrorAccessDenied);
}

TEST_F(VolumeMounts, ALockIsRefusedWhileTheVolumeIsInUse) {
  // Stays open past its own checks, because it is also the foreign handle that blocks the lock
  // further down.
  const os::Handle readOnly = Open("\\\\.\\F:", os::kGenericRead);
  ASSERT_NE(readOnly, os::kInvalidHandle);
  EXPECT_FALSE(Ask(readOnly, os::kFsctlLockVolume)) << "a read-only handle may not lock";
  EXPECT_EQ(os::LastError(), os::kErrorAccessDenied);
  EXPECT_FALSE(Ask(readOnly, os::kFsctlDismountVolume)) << "nor dismount";
  EXPECT_EQ(os::LastError(), os::kErrorAccessDenied);

  const os::Handle volume = Open("\\\\.\\F:", kReadWrite);
  ASSERT_NE(volume, os::kInvalidHandle);
  EXPECT_FALSE(Ask(volume, os::kFsctlLockVolume)) << "the read-only handle is still open";
  EXPECT_EQ(os::LastError(), os::kErrorAccessDenied);
  // One obstacle goes before the next is set, so each refusal has a single cause and the last
  // request succeeds once both are gone.
  os::CloseHandle(readOnly);
  volume_->inUse = true;
  EXPECT_FALSE(Ask(volume, os::kFsctlLockVolume)) << "another program's files are open";
  EXPECT_EQ(os::LastError(), os::kErrorAccessDenied);
  volume_->inUse = false;
  EXPECT_TRUE(Ask(volume, os::kFsctlLockVolume));
  EXPECT_EQ(volume_->lockedBy, volume);
  os::CloseHandle(volume);
}

TEST_F(VolumeMounts, ADismountHoldsUntilTheLayoutChanges) {
  const os::Handle volume = Open("\\\\.\\F:", kReadWrite);
  ASSERT_NE(volume, os::kInvalidHandle);
  ASSERT_TRUE(Ask(volume, os::kFsctlDismountVolume));
  os::CloseHandle(volume);
  // Unlike a lock, the dismount outlives the handle that asked for it. The second write shows that
  // the first did not use it up.
  EXPECT_EQ(WriteIntoVolume(), 0u) << "dismounted, and no lock needed";
  EXPECT_EQ(WriteIntoVolume(), 0u);

  // An empty table with a signature: the system mounts what it finds again.
  std::vector<std::uint8_t> layout(8 + 4 * 32, 0);
  // The buffer is an 8-byte header and four entries of 32 bytes, 136 in all. Byte 0 is the low
  // byte of the entry count, byte 4 the low byte of the signature.
  layout[0] = 4;
  layout[4] = 0x78;
  const os::Handle disk = Open(kDiskName, kReadWrite);
  ASSERT_NE(disk, os::kInvalidHandle);
  std::uint32_t returned = 0;
  ASSERT_TRUE(os::DeviceIoControl(disk, os::kIoctlDiskSetDriveLayout, layout.data(),
                                  static_cast<std::uint32_t>(layout.size()), nullptr, 0, returned));
  os::CloseHandle(disk);
  // The volume object is still present with its file system, so setting the layout ends the
  // dismount and the guard applies again, even though the new table lists no partition.
  EXPECT_EQ(WriteIntoVolume(), os::kErrorAccessDenied);
}

TEST_F(VolumeMounts, TheRuleHoldsThroughTheProxyDriverAndForEveryExtent) {
  // A volume spanning two disks guards its part on each.
  volume_->params.extents.push_back({3, 0, 64 * kSector});
  // Number 3 matches the extent just added, which covers sectors 0 to 63 of this disk.
  os::sim::SimDiskParams p;
  p.interfacePath = "\\\\?\\usbstor#disk&ven_x&prod_y#0003#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
  p.deviceNumber = 3;
  os::sim::SimDisk& other = os::sim::AddSimDisk(p, clImageDisk::Create((dir_.path() / "other.img").string(), kSector, 1024, 3));
  const std::string name = "\\\\.\\" + other.DevicePath();
  const os::Handle h = Open(name.c_str(), kReadWrite);
  ASSERT_NE(h, os::kInvalidHandle);
  std::vector<std::uint8_t> data(kSector, 1);
  std::uint32_t done = 0;
  // Sector 10 would be free on disk 2, where the volume starts at sector 2048, so the refusal
  // shows that extents are matched by disk number. Sector 64 is the first one past the extent and
  // goes through.
  EXPECT_FALSE(os::WriteFileAt(h, 10 * kSector, data.data(), kSector, done));
  EXPECT_EQ(os::LastError(), os::kErrorAccessDenied);
  EXPECT_TRUE(os::WriteFileAt(h, 64 * kSector, data.data(), kSector, done));
  os::CloseHandle(h);

  // The proxy opens the disk on the program's behalf; the system still guards the volume.
  const os::Handle proxy = Open("\\\\.\\ZARARORA", kReadWrite);
  ASSERT_NE(proxy, os::kInvalidHandle);
  std::u16string bind = u"\\DosDevices\\";
  for (const char* c = kDiskName + 4; *c; ++c) bind.push_back(static_cast<char16_t>(*c));
  std::vector<std::uint8_t> request;
  for (char16_t c : bind) {
    // UTF-16 with the low byte first: 'U' becomes 55 00. The two zero bytes after the loop end the
    // string.
    request.push_back(static_cast<std::uint8_t>(c));
    request.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  request.push_back(0);
  request.push_back(0);
  std::uint32_t returned = 0;
  // The transfers below use this same handle and reach the disk named in the request, so the test
  // cannot go on if it fails.
  ASSERT_TRUE(os::DeviceIoControl(proxy, 0x222040, request.data(), static_cast<std::uint32_t>(request.size()),
                                  nullptr, 0, returned));
  EXPECT_FALSE(os::WriteFileAt(proxy, kVolumeStart, data.data(), kSector, done));
  EXPECT_EQ(os::LastError(), os::kErrorAccessDenied);
  // Sector 0 lies outside the volume. That this write succeeds shows the proxy is bound and the
  // refusal above came from the volume's guard.
  EXPECT_TRUE(os::WriteFileAt(proxy, 0, data.data(), kSector, done));
  os::CloseHandle(proxy);
}
}  // namespace
