// kestovar-clone --list on loop devices made here with losetup (which needs root): an
// MBR disk made by sfdisk holding a FAT volume made by mkfs.fat with a label, and a disk
// of 4096-byte sectors with no table, each shown with its size, sector size, table and
// partitions; and the disk under the running system marked, on its own line only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

#if defined(KV_CLONE_TOOL) && defined(__linux__)
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string Shell(const std::string& command, int* status) {
  int wait = -1;
  std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, &wait);
  *status = wait > 0 ? (wait >> 8) & 0xFF : wait;
  return out;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The disk's line of the listing and its partition lines under it.
std::vector<std::string> Block(const std::string& listing, const std::string& device) {
  std::vector<std::string> lines;
  std::istringstream in(listing);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ' ') inside = line.rfind(device + ":", 0) == 0;
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The whole disk mountinfo names under "/", found through sysfs as a person would.
std::string SystemDiskName() {
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, dev, root, point;
    if (!(fields >> id >> parent >> dev >> root >> point) || point != "/") continue;
    std::error_code ec;
    fs::path dir = fs::canonical("/sys/dev/block/" + dev, ec);
    if (ec) return {};
    if (fs::exists(dir / "partition")) dir = dir.parent_path();
    return dir.filename().string();
  }
  return {};
}

class ClonerList : public ::testing::Test {
protected:
  void SetUp() override {
    if (!kvtest::HaveTools({"losetup", "sfdisk", "mkfs.fat", "truncate"}))
      GTEST_SKIP() << "losetup, sfdisk, mkfs.fat or truncate missing";
    if (geteuid() != 0) GTEST_SKIP() << "loop devices need root";
  }
  void TearDown() override {
    for (const std::string& loop : loops_) kvtest::Run("PATH=$PATH:/usr/sbin:/sbin losetup -d " + Quote(loop));
  }
  // A loop device over `image` with `sectorBytes` sectors, or empty when the system refuses one.
  std::string Attach(const std::string& image, int sectorBytes) {
    int status = 0;
    const std::string loop = Trimmed(
        Shell("losetup -f --show -b " + std::to_string(sectorBytes) + " " + Quote(image) + " 2>/dev/null", &status));
    if (status != 0 || loop.rfind("/dev/loop", 0) != 0) return {};
    loops_.push_back(loop);
    return loop;
  }
  std::string List(int& status) { return Shell(Quote(KV_CLONE_TOOL) + " --list 2>&1", &status); }

  kvtest::TempDir dir_;
  std::vector<std::string> loops_;
};

TEST_F(ClonerList, LoopDisksShowTheirTableAndVolumes) {
  const std::string mbr = (dir_.path() / "mbr.img").string();
  const std::string bare = (dir_.path() / "bare.img").string();
  ASSERT_EQ(kvtest::Run("truncate -s 64M " + Quote(mbr) + " " + Quote(bare)), 0);
  ASSERT_EQ(kvtest::Run("printf 'label: dos\\nstart=2048, size=81920, type=6\\nstart=83968, size=40960, type=83\\n' | "
                        "PATH=$PATH:/usr/sbin:/sbin sfdisk -q " + Quote(mbr)),
            0);
  ASSERT_EQ(kvtest::Run("PATH=$PATH:/usr/sbin:/sbin mkfs.fat -F 16 -n KVLISTED --offset 2048 " + Quote(mbr) +
                        " 40960 >/dev/null 2>&1"),
            0);
  const std::string mbrLoop = Attach(mbr, 512);
  if (mbrLoop.empty()) GTEST_SKIP() << "the system gives no loop device here (losetup -f refused)";
  const std::string bareLoop = Attach(bare, 4096);
  ASSERT_FALSE(bareLoop.empty()) << "a loop device of 4096-byte sectors";

  int status = -1;
  const std::string listing = List(status);
  ASSERT_EQ(status, 0) << listing;

  const std::vector<std::string> mbrLines = Block(listing, mbrLoop);
  ASSERT_EQ(mbrLines.size(), 3u) << listing;
  EXPECT_NE(mbrLines[0].find("loop device over " + mbr), std::string::npos) << mbrLines[0];
  EXPECT_NE(mbrLines[0].find("64.0 MiB (67108864 bytes), sectors of 512 bytes, not USB, MBR"), std::string::npos)
      << mbrLines[0];
  EXPECT_EQ(mbrLines[0].find("running system"), std::string::npos) << mbrLines[0];
  EXPECT_NE(mbrLines[1].find("1   FAT16"), std::string::npos) << mbrLines[1];
  EXPECT_NE(mbrLines[1].find("start 2048, 81920 sectors, label \"KVLISTED\""), std::string::npos) << mbrLines[1];
  // Never formatted: no kind the engine knows, and no label.
  EXPECT_NE(mbrLines[2].find("2   not formatted"), std::string::npos) << mbrLines[2];
  EXPECT_NE(mbrLines[2].find("start 83968, 40960 sectors"), std::string::npos) << mbrLines[2];
  EXPECT_EQ(mbrLines[2].find("label"), std::string::npos) << mbrLines[2];

  const std::vector<std::string> bareLines = Block(listing, bareLoop);
  ASSERT_EQ(bareLines.size(), 1u) << listing;
  EXPECT_NE(bareLines[0].find("(67108864 bytes), sectors of 4096 bytes, not USB, no partition table"),
            std::string::npos)
      << bareLines[0];
}

TEST_F(ClonerList, TheRunningSystemsDiskIsMarkedAlone) {
  const std::string name = SystemDiskName();
  if (name.empty()) GTEST_SKIP() << "the running system is not mounted from a block device here";
  int status = -1;
  const std::string listing = List(status);
  ASSERT_EQ(status, 0) << listing;
  const std::vector<std::string> lines = Block(listing, "/dev/" + name);
  ASSERT_FALSE(lines.empty()) << listing;
  EXPECT_NE(lines[0].find("holds the running system (mounted on /)"), std::string::npos) << lines[0];
  std::size_t marked = 0;
  for (std::size_t at = 0; (at = listing.find("holds the running system", at)) != std::string::npos; ++at) ++marked;
  EXPECT_EQ(marked, 1u) << listing;
}

}  // namespace
#endif
