/*
 * Lays out a fake sysfs from ordinary folders, one-line files and symbolic links, and makes block
 * device nodes with mknod. WriteSysfsDisks returns the device folders it filled, and these can
 * serve as link targets for LinkSysfsDevBlock. The std::filesystem calls throw on failure, file
 * writes go unchecked, and MakeBlockNodes reports failure by its result.
 */
#include "tests/support/sysfs_tree.h"

#include <fstream>
#include <tuple>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace fs = std::filesystem;

namespace kvtest {

void WriteSysfsFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text << "\n";
}

SysfsDisks WriteSysfsDisks(const fs::path& sys, const std::string& sdaParent, const std::string& backing) {
  SysfsDisks disks;
  disks.sda = sys / "devices" / sdaParent / "block/sda";
  WriteSysfsFile(disks.sda / "dev", "240:0");
  for (const auto& [name, dev, start] : {std::tuple{"sda1", "240:1", "2048"}, std::tuple{"sda2", "240:2", "6144"}}) {
    WriteSysfsFile(disks.sda / name / "dev", dev);
    // The digit after "sda" is the partition number, so "sda1" gives "1"; this works for one-digit
    // numbers only.
    WriteSysfsFile(disks.sda / name / "partition", std::string(1, name[3]));
    WriteSysfsFile(disks.sda / name / "start", start);
    WriteSysfsFile(disks.sda / name / "size", "4096");
  }
  disks.loop = sys / "devices/virtual/block/loop5";
  WriteSysfsFile(disks.loop / "dev", "241:5");
  WriteSysfsFile(disks.loop / "loop/backing_file", backing);
  WriteSysfsFile(disks.loop / "loop/offset", "0");
  WriteSysfsFile(disks.loop / "loop/sizelimit", "0");
  // `backing` is used as a path as it stands, not below `sys`.
  WriteSysfsFile(backing, "the loop device's bytes");
  return disks;
}

void LinkSysfsDevBlock(const fs::path& sys, const std::vector<std::pair<std::string, fs::path>>& devices) {
  fs::create_directories(sys / "dev/block");
  for (const auto& [dev, target] : devices) fs::create_directory_symlink(target, sys / "dev/block" / dev);
}

bool MakeBlockNodes(const std::vector<BlockNode>& nodes) {
#ifndef _WIN32
  for (const BlockNode& n : nodes) {
    // Stops at the first failure and leaves the nodes already made.
    if (mknod(n.path.c_str(), S_IFBLK | 0600, makedev(n.major, n.minor)) != 0) return false;
  }
  return true;
#else
  (void)nodes;
  return false;
#endif
}

}  // namespace kvtest
