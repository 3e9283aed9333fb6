// The kestovar-clone program against what a user may name as a disk: image files whose
// table counts other sectors than the ones in use, Linux loop devices with 4096-byte
// sectors, the source under another name (a loop device over it, its backing file, a
// partition of it), a destination that is mounted or held by another program, a
// destination that fails when its data is written back, and paths that are no disk at
// all (folders, /dev/zero, FIFOs) as source, destination or fault map.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include "tests/support/partition_dump.h"
#include "tests/support/temp_dir.h"

#if defined(KV_CLONE_TOOL) && !defined(_WIN32)
namespace {

// The command's output; status receives its exit code.
std::string Shell(const std::string& command, int* status = nullptr) {
  int wait = -1;
  std::string out = kvtest::RunCapture("PATH=$PATH:/usr/sbin:/sbin " + command, &wait);
  if (status != nullptr) *status = wait > 0 ? (wait >> 8) & 0xFF : wait;
  return out;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }
std::string Hash(const std::string& path) { return Shell("sha256sum < " + Quote(path)); }

// A loop device attached for one test and detached with it.
class LoopDevice {
public:
  // Null when the machine gives no loop device (not root, no loop driver).
  static std::unique_ptr<LoopDevice> Attach(const std::string& file, std::uint32_t sectorSize, bool readOnly,
                                            bool partitions = false) {
    int status = -1;
    std::string path = Shell("losetup -f --show " + std::string(readOnly ? "-r " : "") +
                                 "-b " + std::to_string(sectorSize) + (partitions ? " -P " : " ") + Quote(file) +
                                 " 2>/dev/null",
                             &status);
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
    if (status != 0 || path.rfind("/dev/loop", 0) != 0) return nullptr;
    return std::unique_ptr<LoopDevice>(new LoopDevice(path));
  }
  ~LoopDevice() { Shell("losetup -d " + Quote(path_) + " 2>/dev/null"); }
  const std::string& Path() const { return path_; }
  std::string Name() const { return std::filesystem::path(path_).filename().string(); }

private:
  explicit LoopDevice(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

constexpr const char* kNoLoop = "losetup cannot attach a loop device here (it needs root and the loop driver)";

class ClonerDevices : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!kvtest::HaveTools({"sfdisk", "sgdisk", "mkfs.fat", "fsck.fat", "mcopy", "mtype", "truncate", "dd",
                            "python3", "fdisk"}))
      return;
    disks_ = new kvtest::TempDir;
    const std::string dir = disks_->path().string();
    const auto script = [](const char* name) { return Quote((kvtest::SourceDir() / "tests/fixtures" / name).string()); };
    made_ = kvtest::Run("bash " + script("make_clone_disks.sh") + " " + Quote(dir)) == 0 &&
            kvtest::Run("bash " + script("make_plan_disks.sh") + " " + Quote(dir) + " gpt") == 0 &&
            kvtest::Run("bash " + script("make_sector_disks.sh") + " " + Quote(dir)) == 0;
  }
  static void TearDownTestSuite() {
    delete disks_;
    disks_ = nullptr;
  }
  void SetUp() override {
    if (disks_ == nullptr) GTEST_SKIP() << "sfdisk, sgdisk, mkfs.fat, fsck.fat, mtools, fdisk or python3 missing";
    ASSERT_TRUE(made_) << "a fixture script failed";
  }

  static std::string Disk(const std::string& name) { return (disks_->path() / name).string(); }
  std::string Destination() const { return (dir_ / "destination.img").string(); }
  void MakeDestination(std::uint32_t mib) {
    std::filesystem::remove(Destination());
    ASSERT_EQ(kvtest::Run("truncate -s " + std::to_string(mib) + "M " + Quote(Destination())), 0);
  }

  // The program with these arguments (already quoted), ended by `timeout` if it hangs.
  static std::string Clone(const std::string& arguments, int& status) {
    return Shell("timeout 60 " + Quote(KV_CLONE_TOOL) + " --yes " + arguments + " </dev/null 2>&1", &status);
  }

  // The 4K disk's first partition on `image` (4096-byte sectors) checks clean and holds
  // the file put into the source; its second, NTFS when mkntfs made it, too.
  void ExpectFourKilobyteVolumes(const std::string& image) {
    const auto volume = (dir_ / "volume1.img").string();
    ASSERT_EQ(kvtest::Run("dd if=" + Quote(image) + " of=" + Quote(volume) +
                          " bs=4096 skip=256 count=10240 status=none"),
              0);
    int status = -1;
    const std::string report = Shell("fsck.fat -n " + Quote(volume), &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(Shell("MTOOLS_SKIP_CHECK=1 mtype -i " + Quote(volume) + " ::/FILE.BIN | cmp - " +
                        Quote(Disk("file.bin")) + " && echo same"),
              "same\n");
    if (!kvtest::HaveTools({"ntfsfix"})) return;
    const auto ntfs = (dir_ / "volume2.img").string();
    ASSERT_EQ(kvtest::Run("dd if=" + Quote(image) + " of=" + Quote(ntfs) + " bs=4096 skip=10496 count=2048 status=none"),
              0);
    if (Shell("head -c 11 " + Quote(ntfs) + " | tail -c 8") != "NTFS    ") return;  // random bytes: no mkntfs
    const std::string fix = Shell("ntfsfix -n " + Quote(ntfs), &status);
    EXPECT_EQ(status, 0) << fix;
  }

  kvtest::TempDir dir_;
  static inline kvtest::TempDir* disks_ = nullptr;
  static inline bool made_ = false;
};

// An image file carries no sector size of its own: one whose table or GPT header counts
// sectors of another size than the one in use is refused before anything is written.
TEST_F(ClonerDevices, ImageWhoseTableNamesAnotherSectorSizeIsRefused) {
  struct Case {
    const char* name;
    const char* image;
    const char* options;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"4K MBR read as 512", "disk4k.img", "", 3, "counts 4096-byte sectors, not the 512 in use; pass --sector-size 4096"},
      {"512 MBR read as 4K", "source.img", "--sector-size 4096", 3, "counts 512-byte sectors, not the 4096 in use"},
      {"512 GPT read as 4K", "gpt.img", "--sector-size 4096", 3, "counts 512-byte sectors, not the 4096 in use"},
      {"512 MBR read as 512", "source.img", "--sector-size 512", 0, "Clone complete !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(MakeDestination(80));
    const std::string blank = Hash(Destination());
    int status = -1;
    const std::string out = Clone(std::string(c.options) + " " + Quote(Disk(c.image)) + " " + Quote(Destination()), status);
    EXPECT_EQ(status, c.status) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    if (c.status == 3) {
      EXPECT_NE(out.find("Nothing was written"), std::string::npos) << out;
      EXPECT_EQ(Hash(Destination()), blank);
    }
  }
  // Told the right size, the same image clones.
  ASSERT_NO_FATAL_FAILURE(MakeDestination(80));
  int status = -1;
  Clone("--sector-size 4096 " + Quote(Disk("disk4k.img")) + " " + Quote(Destination()), status);
  ASSERT_EQ(status, 0);
  ExpectFourKilobyteVolumes(Destination());
  EXPECT_EQ(kvtest::DumpPartitionTable(Destination(), 4096).partitions,
            kvtest::DumpPartitionTable(Disk("disk4k.img"), 4096).partitions);
}

// A 4K-native disk (a loop device with 4096-byte logical sectors) is read in its own
// sectors without being told; a --sector-size that contradicts a device is refused.
TEST_F(ClonerDevices, SectorSizeComesFromTheDevice) {
  const std::string before = Hash(Disk("disk4k.img"));
  auto source = LoopDevice::Attach(Disk("disk4k.img"), 4096, /*readOnly=*/true);
  if (!source) GTEST_SKIP() << kNoLoop;

  ASSERT_NO_FATAL_FAILURE(MakeDestination(80));
  int status = -1;
  std::string out = Clone(Quote(source->Path()) + " " + Quote(Destination()), status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("sectors of 4096 bytes"), std::string::npos) << out;
  EXPECT_NE(out.find("FAT16"), std::string::npos) << out;
  ExpectFourKilobyteVolumes(Destination());

  ASSERT_NO_FATAL_FAILURE(MakeDestination(80));
  const std::string blank = Hash(Destination());
  out = Clone("--sector-size 512 " + Quote(source->Path()) + " " + Quote(Destination()), status);
  EXPECT_EQ(status, 3) << out;
  EXPECT_NE(out.find("has 4096-byte sectors"), std::string::npos) << out;
  EXPECT_EQ(Hash(Destination()), blank);

  // A 4K destination device under a source image counted in 512-byte sectors.
  ASSERT_NO_FATAL_FAILURE(MakeDestination(80));
  auto destination = LoopDevice::Attach(Destination(), 4096, /*readOnly=*/false);
  ASSERT_TRUE(destination);
  out = Clone(Quote(Disk("source.img")) + " " + Quote(destination->Path()), status);
  EXPECT_EQ(status, 3) << out;
  EXPECT_NE(out.find("Nothing was written"), std::string::npos) << out;
  destination.reset();
  EXPECT_EQ(Hash(Destination()), blank);
  source.reset();
  EXPECT_EQ(Hash(Disk("disk4k.img")), before);
}

// The source reached through another name is refused either way round, before anything
// is written; two different disks behind loop devices still clone.
TEST_F(ClonerDevices, SourceUnderAnotherNameIsRefused) {
  const std::string image = (dir_ / "source.img").string();
  std::filesystem::copy_file(Disk("source.img"), image);
  const std::string before = Hash(image);
  auto overSource = LoopDevice::Attach(image, 512, /*readOnly=*/false, /*partitions=*/true);
  if (!overSource) GTEST_SKIP() << kNoLoop;
  auto overLoop = LoopDevice::Attach(overSource->Path(), 512, /*readOnly=*/false);
  ASSERT_TRUE(overLoop);
  // The first partition's own device node: udev may not be there to make it.
  const std::string partition = (dir_ / "partition1").string();
  unsigned major = 0, minor = 0;
  const std::string dev = Shell("cat /sys/block/" + overSource->Name() + "/" + overSource->Name() + "p1/dev");
  const bool havePartition = std::sscanf(dev.c_str(), "%u:%u", &major, &minor) == 2 &&
                             mknod(partition.c_str(), S_IFBLK | 0600, makedev(major, minor)) == 0;

  struct Case {
    std::string name, source, destination;
  };
  std::vector<Case> cases = {
      {"destination a loop device over the source", image, overSource->Path()},
      {"source a loop device, destination its file", overSource->Path(), image},
      {"destination a loop device over a loop device over the source", image, overLoop->Path()},
      {"source a loop device over a loop device, destination the file", overLoop->Path(), image},
  };
  if (havePartition) {
    cases.push_back({"source a partition of the loop device, destination the file", partition, image});
    cases.push_back({"source the file, destination a partition of its loop device", image, partition});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    const std::string out = Clone(Quote(c.source) + " " + Quote(c.destination), status);
    EXPECT_EQ(status, 3) << out;
    EXPECT_NE(out.find("are the same storage"), std::string::npos) << out;
    EXPECT_NE(out.find("Nothing was written"), std::string::npos) << out;
    EXPECT_EQ(Hash(image), before);
  }
  if (!havePartition) std::printf("the partition cases were skipped: no device node for %sp1\n", overSource->Name().c_str());

  // Different storage on both sides: cloned.
  ASSERT_NO_FATAL_FAILURE(MakeDestination(80));
  auto destination = LoopDevice::Attach(Destination(), 512, /*readOnly=*/false);
  ASSERT_TRUE(destination);
  int status = -1;
  const std::string out = Clone(Quote(overSource->Path()) + " " + Quote(destination->Path()), status);
  EXPECT_EQ(status, 0) << out;
  destination.reset();
  overLoop.reset();
  overSource.reset();
  EXPECT_EQ(Hash(image), before);
  EXPECT_EQ(kvtest::DumpPartitionTable(Destination()).partitions, kvtest::DumpPartitionTable(image).partitions);
}

// A block-device destination is opened exclusively: mounted, or held by another program,
// it is refused and the mount point named.
TEST_F(ClonerDevices, DestinationInUseIsRefused) {
  if (!kvtest::HaveTools({"mkfs.ext4", "mount", "umount"})) GTEST_SKIP() << "mkfs.ext4 or mount missing";
  ASSERT_NO_FATAL_FAILURE(MakeDestination(80));
  ASSERT_EQ(kvtest::Run("mkfs.ext4 -q -F " + Quote(Destination()) + " >/dev/null 2>&1"), 0);
  auto destination = LoopDevice::Attach(Destination(), 512, /*readOnly=*/false);
  if (!destination) GTEST_SKIP() << kNoLoop;
  // Mounting writes the file system's own superblock; the first sectors, where a clone
  // starts with the table, stay ext4's zeros unless the clone began.
  const auto head = [&] { return Shell("head -c 1024 " + Quote(destination->Path()) + " | sha256sum"); };
  const std::string blank = head();
  ASSERT_EQ(blank, Shell("head -c 1024 /dev/zero | sha256sum"));

  {  // held open exclusively, as a partitioning program holds a disk
    const int held = open(destination->Path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(held, 0);
    int status = -1;
    const std::string out = Clone(Quote(Disk("source.img")) + " " + Quote(destination->Path()), status);
    close(held);
    EXPECT_EQ(status, 3) << out;
    EXPECT_NE(out.find("is in use"), std::string::npos) << out;
    EXPECT_EQ(head(), blank);
  }

  const std::filesystem::path mountPoint = dir_ / "mounted";
  std::filesystem::create_directory(mountPoint);
  if (kvtest::Run("mount " + Quote(destination->Path()) + " " + Quote(mountPoint.string()) + " 2>/dev/null") != 0) {
    std::printf("the mounted case was skipped: mount failed\n");
    return;
  }
  int status = -1;
  const std::string out = Clone(Quote(Disk("source.img")) + " " + Quote(destination->Path()), status);
  kvtest::Run("umount " + Quote(mountPoint.string()));
  EXPECT_EQ(status, 3) << out;
  EXPECT_NE(out.find("mounted on " + mountPoint.string()), std::string::npos) << out;
  EXPECT_EQ(head(), blank);
}

// A destination that takes every write into its cache and then cannot write it back
// (a loop device over a file on a full file system): the clone fails with the write
// error instead of reporting success.
TEST_F(ClonerDevices, FailedWriteBackFailsTheClone) {
  if (!kvtest::HaveTools({"mkfs.ext4", "mount", "umount"})) GTEST_SKIP() << "mkfs.ext4 or mount missing";
  const std::string small = (dir_ / "small.img").string();
  ASSERT_EQ(kvtest::Run("truncate -s 8M " + Quote(small) + " && mkfs.ext4 -q -F " + Quote(small) + " >/dev/null 2>&1"),
            0);
  auto holder = LoopDevice::Attach(small, 512, /*readOnly=*/false);
  if (!holder) GTEST_SKIP() << kNoLoop;
  const std::filesystem::path mountPoint = dir_ / "small";
  std::filesystem::create_directory(mountPoint);
  if (kvtest::Run("mount " + Quote(holder->Path()) + " " + Quote(mountPoint.string()) + " 2>/dev/null") != 0)
    GTEST_SKIP() << "mount failed";
  const std::string file = (mountPoint / "destination.img").string();
  ASSERT_EQ(kvtest::Run("truncate -s 80M " + Quote(file)), 0);
  std::string out;
  int status = -1;
  {
    auto destination = LoopDevice::Attach(file, 512, /*readOnly=*/false);
    ASSERT_TRUE(destination);
    out = Clone(Quote(Disk("source.img")) + " " + Quote(destination->Path()), status);
  }
  kvtest::Run("umount " + Quote(mountPoint.string()));
  EXPECT_EQ(status, 4) << out;
  EXPECT_NE(out.find("Write HD failed !"), std::string::npos) << out;
  EXPECT_EQ(out.find("Clone complete"), std::string::npos) << out;
}

// Only regular files and block devices are disks, only a regular file of sensible size
// is a fault map: anything else is refused at once, never read until memory runs out or
// waited on for ever.
TEST_F(ClonerDevices, PathsThatAreNoDiskAreRefused) {
  const std::string folder = (dir_ / "folder").string();
  std::filesystem::create_directory(folder);
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = (dir_ / "huge.txt").string();
  ASSERT_EQ(kvtest::Run("yes 7 | head -c 20000000 > " + Quote(huge)), 0);
  const std::string source = Quote(Disk("source.img"));
  struct Case {
    std::string name, arguments, said;
  };
  const Case cases[] = {
      {"fault map a folder", "--fault-map " + Quote(folder) + " " + source + " {DST}", "is a folder"},
      {"fault map /dev/zero", "--fault-map /dev/zero " + source + " {DST}", "is a character device"},
      {"fault map a FIFO", "--fault-map " + Quote(fifo) + " " + source + " {DST}", "is a FIFO"},
      {"fault map too large", "--fault-map " + Quote(huge) + " " + source + " {DST}", "larger than"},
      {"source a folder", Quote(folder) + " {DST}", "is a folder"},
      {"source /dev/zero", "/dev/zero {DST}", "is a character device"},
      {"source a FIFO", Quote(fifo) + " {DST}", "is a FIFO"},
      {"destination a folder", source + " " + Quote(folder), "is a folder"},
      {"destination a FIFO", source + " " + Quote(fifo), "is a FIFO"},
      {"destination /dev/null", source + " /dev/null", "is a character device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(MakeDestination(80));
    const std::string blank = Hash(Destination());
    std::string arguments = c.arguments;
    if (const auto at = arguments.find("{DST}"); at != std::string::npos) arguments.replace(at, 5, Quote(Destination()));
    int status = -1;
    const std::string out = Clone(arguments, status);
    EXPECT_EQ(status, 3) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_NE(out.find("Nothing was written"), std::string::npos) << out;
    EXPECT_EQ(Hash(Destination()), blank);
  }
}

}  // namespace
#endif
