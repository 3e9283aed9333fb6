#pragma once
// What a path given as a disk really is: its kind, the storage behind it (a loop device's
// backing file, a partition's disk, a device-mapper device's slaves, a file's file system),
// where it is mounted, and an exclusive hold on a block device. Linux answers from
// /sys and /proc; elsewhere a path is only its kind and the same-file test is the caller's.
#include <cstdint>
#include <string>
#include <vector>

enum class PathKind {
  kMissing,
  kRegularFile,
  kBlockDevice,
  kFolder,
  kFifo,
  kCharacterDevice,
  kSocket,
  kOther,
};

// stat's answer, following links; never opens the path (a FIFO would wait for a writer).
PathKind KindOfPath(const std::string& path);
// "a folder", "a FIFO", ... for the user's message.
const char* PathKindText(PathKind kind);

// A stretch of bytes of one storage: a whole disk ("disk 8:0") or one file ("file
// 2049:1234", device and inode). first <= end; end is exclusive, ~0 for "to the end".
struct clStorageExtent {
  std::string storage;
  std::uint64_t first = 0;
  std::uint64_t end = ~std::uint64_t{0};
  bool Overlaps(const clStorageExtent& other) const {
    return storage == other.storage && first < other.end && other.first < end;
  }
};

// The storage a path reads and writes (direct), and for a regular file, also the disk its
// file system lives on (container), which writing the file changes too.
struct clStorageUse {
  std::vector<clStorageExtent> direct;
  std::vector<clStorageExtent> container;
};

// Follows a block device down to what holds its bytes: a partition to its disk at its
// offset, a loop device to its backing file (or device) at its offset and size limit, a
// device-mapper or md device to every slave whole. sysRoot is /sys but for tests.
clStorageUse ResolveStorage(const std::string& path, const std::string& sysRoot = "/sys");
// Whether writing `written` can change what `read` holds: a shared direct extent, or one
// side's direct extent on the disk under the other's file.
bool SharesStorage(const clStorageUse& read, const clStorageUse& written);

// Where the block device or one of its partitions is mounted, from mountinfo (mount
// points with their escapes undone).
std::vector<std::string> MountPointsOf(const std::string& devicePath, const std::string& mountInfo = "/proc/self/mountinfo",
                                       const std::string& sysRoot = "/sys");

// An exclusive hold on a block device for as long as the object lives (O_EXCL: the system
// then refuses to mount it, and it fails when the device is mounted or held). Holding
// anything else succeeds without doing anything.
class clExclusiveHold {
public:
  clExclusiveHold() = default;
  ~clExclusiveHold();
  clExclusiveHold(const clExclusiveHold&) = delete;
  clExclusiveHold& operator=(const clExclusiveHold&) = delete;
  // False when the device is in use; why then says by what ("mounted on /mnt/x" or "held
  // by another program").
  bool Take(const std::string& path, std::string& why);

private:
  int fd_ = -1;
};
