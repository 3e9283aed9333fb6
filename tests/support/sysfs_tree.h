#pragma once
// The sysfs trees the device tests build: a disk with two partitions and a loop device
// over a file, with device numbers of the range kept for local use, so that no real disk
// matches one. Each test adds the devices of its own behaviour around them.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// A file with one line of text, its folders made.
void WriteSysfsFile(const std::filesystem::path& path, const std::string& text);

struct SysfsDisks {
  std::filesystem::path sda;   // 240:0; sda1 (240:1) at 2048 and sda2 (240:2) at 6144, 4096 sectors each
  std::filesystem::path loop;  // loop5, 241:5, over the backing file from offset 0
};

// sda and loop5 under sys/devices, the backing file written. `sdaParent` is the folder
// below sys/devices the disk hangs from.
SysfsDisks WriteSysfsDisks(const std::filesystem::path& sys, const std::string& sdaParent, const std::string& backing);

// sys/dev/block/<major:minor> links to the devices' folders.
void LinkSysfsDevBlock(const std::filesystem::path& sys,
                       const std::vector<std::pair<std::string, std::filesystem::path>>& devices);

struct BlockNode {
  std::string path;
  unsigned major, minor;
};

// Block device nodes; false when one cannot be made (mknod needs root) or on Windows.
bool MakeBlockNodes(const std::vector<BlockNode>& nodes);

}  // namespace kvtest
