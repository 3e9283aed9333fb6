// Which disk the running system is on, over a sysfs tree and a mountinfo text built here
// (device nodes made with mknod, which needs root), and which of a sysfs tree's block
// devices are offered in the cloner's disk list. The device numbers are of the range kept
// for local use, so that no real disk matches one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include "tests/support/sysfs_tree.h"
#include "tests/support/temp_dir.h"
#include "tools/clone/disk_list.h"

#ifndef _WIN32
namespace {

namespace fs = std::filesystem;

using kvtest::WriteSysfsFile;

class SystemDisk : public ::testing::Test {
protected:
  void SetUp() override {
    const auto [sda, loop] = kvtest::WriteSysfsDisks(Sys(), "pci0000:00", Backing());
    const fs::path sdb = Sys() / "devices/pci0000:00/usb1/1-1/block/sdb";
    WriteSysfsFile(sdb / "dev", "240:16");
    kvtest::LinkSysfsDevBlock(
        Sys(), {{"240:0", sda}, {"240:1", sda / "sda1"}, {"240:2", sda / "sda2"}, {"240:16", sdb}, {"241:5", loop}});
    fs::create_directories(Sys() / "block");
    for (const fs::path& disk : {sda, sdb, loop}) fs::create_directory_symlink(disk, Sys() / "block" / disk.filename());
    // Devices the list leaves out: RAM disks, zram and an unbound loop device.
    for (const char* name : {"ram0", "zram0", "loop0"}) fs::create_directories(Sys() / "block" / name);

    fs::create_directories(Dev());
    haveNodes_ = kvtest::MakeBlockNodes({{(Dev() / "sda").string(), 240, 0},
                                         {(Dev() / "sda1").string(), 240, 1},
                                         {(Dev() / "sda2").string(), 240, 2},
                                         {(Dev() / "sdb").string(), 240, 16},
                                         {(Dev() / "loop5").string(), 241, 5}});
  }

  fs::path Sys() const { return dir_.path() / "sys"; }
  fs::path Dev() const { return dir_.path() / "dev"; }
  std::string Backing() const { return (dir_.path() / "backing.img").string(); }
  // A mountinfo whose "/" is the device `root`, beside mounts of other devices elsewhere.
  std::string MountInfo(const std::string& root) const {
    const std::string path = (dir_.path() / ("mountinfo-" + root)).string();
    std::ofstream(path) << "26 32 0:24 / /proc rw,relatime - proc proc rw\n"
                        << "32 2 " << root << " / / rw,relatime - ext4 /dev/whatever rw\n"
                        << "40 32 240:16 / /media/stick rw - vfat /dev/sdb rw\n";
    return path;
  }
  std::string Point(const std::string& path, const std::string& root) const {
    return SystemMountPointOf(path, MountInfo(root), Sys().string(), Dev().string());
  }

  kvtest::TempDir dir_;
  bool haveNodes_ = false;
};

TEST_F(SystemDisk, TheWholeDiskUnderTheRunningSystemIsItsDisk) {
  if (!haveNodes_) GTEST_SKIP() << "mknod of block device nodes needs root";
  struct Case {
    const char* root;  // device number mounted on "/"
    const char* path;
    bool system;
  };
  const Case cases[] = {
      {"240:2", "sda", true},   {"240:2", "sda1", true},  {"240:2", "sda2", true}, {"240:2", "sdb", false},
      {"240:2", "loop5", false}, {"240:0", "sda", true},  {"240:16", "sdb", true}, {"240:16", "sda", false},
      {"240:16", "sda2", false}, {"241:5", "loop5", true}, {"241:5", "sda", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Point((Dev() / c.path).string(), c.root), c.system ? "/" : "") << c.path << " with / on " << c.root;
  }
}

TEST_F(SystemDisk, AFileCountsOnlyWhenItHoldsTheSystem) {
  if (!haveNodes_) GTEST_SKIP() << "mknod of block device nodes needs root";
  // The backing file of the loop device "/" is on, another file, and a root that names no
  // device of the tree at all.
  const std::string other = (dir_.path() / "other.img").string();
  WriteSysfsFile(other, "an image");
  EXPECT_EQ(Point(Backing(), "241:5"), "/");
  EXPECT_EQ(Point(other, "241:5"), "");
  EXPECT_EQ(Point(Backing(), "240:2"), "");
  EXPECT_EQ(Point((Dev() / "sda").string(), "0:31"), "");
  EXPECT_EQ(SystemMountPointOf((Dev() / "sda").string(), (dir_.path() / "no-mountinfo").string(), Sys().string(),
                               Dev().string()),
            "");
}

TEST_F(SystemDisk, ListLeavesOutRamDisksAndUnboundLoopDevices) {
  EXPECT_EQ(ListedDiskNames(Sys().string()), (std::vector<std::string>{"loop5", "sda", "sdb"}));
}

}  // namespace
#endif
