// Following block devices down to their storage over a sysfs tree built here: a disk with
// two partitions, a loop device over a file, a device-mapper device over one partition,
// and device nodes for them made with mknod (which needs root). The device numbers are of
// the range kept for local use, so that no real disk under the test's files matches one. Also the mount points of
// a disk's partitions from a mountinfo text, and the kinds of paths that are no disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "os/sim/devices/device_paths.h"
#include "tests/support/sysfs_tree.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
namespace {

namespace fs = std::filesystem;

using kvtest::WriteSysfsFile;

class DevicePaths : public ::testing::Test {
protected:
  void SetUp() override {
    const fs::path sys = dir_ / "sys";
    const auto [sda, loop] = kvtest::WriteSysfsDisks(sys, "pci0000:00", Backing());
    const fs::path dm = sys / "devices/virtual/block/dm-0";
    WriteSysfsFile(dm / "dev", "242:0");
    fs::create_directories(dm / "slaves");
    fs::create_directory_symlink(sda / "sda2", dm / "slaves/sda2");
    kvtest::LinkSysfsDevBlock(
        sys, {{"240:0", sda}, {"240:1", sda / "sda1"}, {"240:2", sda / "sda2"}, {"241:5", loop}, {"242:0", dm}});
    haveNodes_ = kvtest::MakeBlockNodes({{Node("sda"), 240, 0},
                                         {Node("sda1"), 240, 1},
                                         {Node("sda2"), 240, 2},
                                         {Node("loop5"), 241, 5},
                                         {Node("dm-0"), 242, 0}});
  }

  std::string Backing() const { return (dir_ / "backing.img").string(); }
  std::string Node(const std::string& name) const { return (dir_ / ("node-" + name)).string(); }
  clStorageUse Use(const std::string& name) const { return ResolveStorage(Node(name), (dir_ / "sys").string()); }

  kvtest::TempDir dir_;
  bool haveNodes_ = false;
};

TEST_F(DevicePaths, BlockDevicesResolveToWhatHoldsTheirBytes) {
  if (!haveNodes_) GTEST_SKIP() << "mknod of block device nodes needs root";
  struct Case {
    const char* read;
    const char* written;
    bool shared;
  };
  const Case cases[] = {
      {"sda1", "sda", true},    // a partition and its disk
      {"sda", "sda2", true},
      {"sda1", "sda2", false},  // two partitions of one disk share no byte
      {"dm-0", "sda2", true},   // a mapping over a partition
      {"sda1", "dm-0", false},
      {"dm-0", "sda", true},
      {"loop5", "sda", false},
      {"loop5", "loop5", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.read) + " / " + c.written);
    EXPECT_EQ(SharesStorage(Use(c.read), Use(c.written)), c.shared);
    EXPECT_EQ(SharesStorage(Use(c.written), Use(c.read)), c.shared);
  }
  // The loop device is its backing file, either way round.
  const clStorageUse file = ResolveStorage(Backing(), (dir_ / "sys").string());
  EXPECT_TRUE(SharesStorage(Use("loop5"), file));
  EXPECT_TRUE(SharesStorage(file, Use("loop5")));
  const clStorageUse partition = Use("sda2");
  ASSERT_EQ(partition.direct.size(), 1u);
  EXPECT_EQ(partition.direct[0].storage, "disk 240:0");
  EXPECT_EQ(partition.direct[0].first, 6144u * 512);
  EXPECT_EQ(partition.direct[0].end, (6144u + 4096) * 512);
}

TEST_F(DevicePaths, MountPointsOfADiskIncludeItsPartitions) {
  if (!haveNodes_) GTEST_SKIP() << "mknod of block device nodes needs root";
  const fs::path info = dir_ / "mountinfo";
  WriteSysfsFile(info,
        "26 1 0:24 / /proc rw - proc proc rw\n"
        "50 1 240:2 / /mnt/my\\040disk rw,relatime - ext4 /dev/sda2 rw\n"
        "51 1 241:5 / /media/loop rw - vfat /dev/loop5 rw");
  const std::string sys = (dir_ / "sys").string();
  EXPECT_EQ(MountPointsOf(Node("sda"), info.string(), sys), std::vector<std::string>{"/mnt/my disk"});
  EXPECT_EQ(MountPointsOf(Node("sda1"), info.string(), sys), std::vector<std::string>{});
  EXPECT_EQ(MountPointsOf(Node("loop5"), info.string(), sys), std::vector<std::string>{"/media/loop"});
}

TEST_F(DevicePaths, KindsOfPaths) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(KindOfPath(Backing()), PathKind::kRegularFile);
  EXPECT_EQ(KindOfPath(dir_.path().string()), PathKind::kFolder);
  EXPECT_EQ(KindOfPath(fifo), PathKind::kFifo);
  EXPECT_EQ(KindOfPath("/dev/zero"), PathKind::kCharacterDevice);
  EXPECT_EQ(KindOfPath((dir_ / "missing").string()), PathKind::kMissing);
  if (haveNodes_) {
    EXPECT_EQ(KindOfPath(Node("sda")), PathKind::kBlockDevice);
  }
}

}  // namespace
#endif
