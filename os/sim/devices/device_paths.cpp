/*
 * Finds out what a disk path stands for and which bytes of which storage it uses, so that two
 * paths can be compared for overlap. On Linux, ResolveStorage starts from stat, and AddBlock and
 * AddFile call each other down through partitions, loop devices and stacked devices, pushing named
 * byte ranges into one clStorageUse. SharesStorage then compares two such results. MountPointsOf
 * and clExclusiveHold deal with block devices, the second using the first to explain why a device
 * is busy. On Windows only the kind is looked up; storage and mounts come back empty and a hold
 * succeeds.
 */
#include "os/sim/devices/device_paths.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace fs = std::filesystem;

const char* PathKindText(PathKind kind) {
  switch (kind) {
    case PathKind::kMissing: return "missing";
    case PathKind::kRegularFile: return "a file";
    case PathKind::kBlockDevice: return "a block device";
    case PathKind::kFolder: return "a folder";
    case PathKind::kFifo: return "a FIFO";
    case PathKind::kCharacterDevice: return "a character device";
    case PathKind::kSocket: return "a socket";
    default: return "neither a file nor a disk";
  }
}

bool SharesStorage(const clStorageUse& read, const clStorageUse& written) {
  // Compares every pair by storage name and byte range. An empty list matches nothing, so a path
  // that resolved to no extents shares with nobody.
  const auto any = [](const std::vector<clStorageExtent>& a, const std::vector<clStorageExtent>& b) {
    for (const clStorageExtent& x : a)
      for (const clStorageExtent& y : b)
        if (x.Overlaps(y)) return true;
    return false;
  };
  // Two files on one file system share its disk without sharing a byte.
  return any(read.direct, written.direct) || any(read.direct, written.container) ||
         any(read.container, written.direct);
}

#ifdef _WIN32

PathKind KindOfPath(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return PathKind::kMissing;
  if (st.type() == fs::file_type::directory) return PathKind::kFolder;
  // "\\.\PhysicalDrive1" answers as no regular file; the disk open decides.
  return st.type() == fs::file_type::regular ? PathKind::kRegularFile : PathKind::kBlockDevice;
}

// Without extents SharesStorage answers false for any pair here.
clStorageUse ResolveStorage(const std::string&, const std::string&) { return {}; }

std::vector<std::string> MountPointsOf(const std::string&, const std::string&, const std::string&) { return {}; }

clExclusiveHold::~clExclusiveHold() = default;

bool clExclusiveHold::Take(const std::string&, std::string&) { return true; }

#else

namespace {

// A chain of stacked devices deeper than this is taken as the device itself.
constexpr int kMaxDepth = 16;
// Marks a range without a known end. Shift carries it through instead of letting a sum wrap.
constexpr std::uint64_t kAll = ~std::uint64_t{0};
// sysfs counts partition starts and sizes in these, whatever the disk's sector size.
constexpr std::uint64_t kSysfsSectorBytes = 512;

// A file that cannot be opened gives an empty string, which ReadNumber and ParseDev both turn
// down.
std::string ReadLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

bool ReadNumber(const fs::path& path, std::uint64_t& value) {
  const std::string text = ReadLine(path);
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    value = std::stoull(text, &used, 10);
  } catch (...) {
    return false;
  }
  // Trailing text, as in "12x", makes the whole number invalid.
  return used == text.size();
}

std::string DevText(dev_t dev) { return std::to_string(major(dev)) + ":" + std::to_string(minor(dev)); }

bool ParseDev(const std::string& text, dev_t& dev) {
  unsigned maj = 0, min = 0;
  char tail = 0;
  // The %c catches text after the numbers: "8:1" converts two fields and passes, "8:1x" converts
  // three and is refused.
  if (std::sscanf(text.c_str(), "%u:%u%c", &maj, &min, &tail) != 2) return false;
  dev = makedev(maj, min);
  return true;
}

// [first, end) within a stretch of `length` bytes that starts at `base` of its holder.
void Shift(std::uint64_t base, std::uint64_t length, std::uint64_t& first, std::uint64_t& end) {
  // With base 1048576 and length 4096, the range from 512 to kAll becomes 1049088 to 1052672: an
  // open end closes at the stretch's limit. A first that would wrap becomes kAll.
  const std::uint64_t limit = length == kAll || base > kAll - length ? kAll : base + length;
  first = base > kAll - first ? kAll : base + first;
  end = end == kAll || base > kAll - end ? limit : std::min(base + end, limit);
}

void AddFile(const struct stat& st, std::uint64_t first, std::uint64_t end, const std::string& sysRoot, int depth,
             clStorageUse& use);

// Tries partition, loop device and slaves in that order, and recurses with the range moved into
// the holder's bytes. Where none applies, or sysfs lacks the facts, the device itself is recorded,
// so that a block device still leaves an extent to compare.
void AddBlock(dev_t dev, std::uint64_t first, std::uint64_t end, const std::string& sysRoot, int depth,
              clStorageUse& use, bool container) {
  std::vector<clStorageExtent>& out = container ? use.container : use.direct;
  std::error_code ec;
  // The dev/block entries are links. Resolved, a partition's folder lies inside its disk's folder,
  // which is why parent_path below leads to the disk.
  const fs::path dir = fs::canonical(fs::path(sysRoot) / "dev/block" / DevText(dev), ec);
  if (ec || depth >= kMaxDepth) {
    out.push_back({"disk " + DevText(dev), first, end});
    return;
  }
  if (fs::exists(dir / "partition", ec)) {
    std::uint64_t start = 0, size = 0;
    dev_t parent{};
    // Start and size are bounded before they are multiplied, so the byte values cannot wrap. A
    // start of 2048 sectors becomes byte 1048576.
    if (ReadNumber(dir / "start", start) && ReadNumber(dir / "size", size) &&
        ParseDev(ReadLine(dir.parent_path() / "dev"), parent) && start <= kAll / kSysfsSectorBytes &&
        size <= kAll / kSysfsSectorBytes) {
      Shift(start * kSysfsSectorBytes, size * kSysfsSectorBytes, first, end);
      AddBlock(parent, first, end, sysRoot, depth + 1, use, container);
      return;
    }
  }
  const fs::path loop = dir / "loop";
  if (fs::exists(loop / "backing_file", ec)) {
    const std::string backing = ReadLine(loop / "backing_file");
    std::uint64_t offset = 0, limit = 0;
    // An offset that cannot be read stays 0, and a size limit of 0 means no limit.
    ReadNumber(loop / "offset", offset);
    ReadNumber(loop / "sizelimit", limit);
    struct stat st {};
    // When the backing file cannot be found by its name, the code falls through and ends up
    // recording the loop device itself.
    if (!backing.empty() && ::stat(backing.c_str(), &st) == 0) {
      Shift(offset, limit == 0 ? kAll : limit, first, end);
      if (S_ISBLK(st.st_mode)) {
        AddBlock(st.st_rdev, first, end, sysRoot, depth + 1, use, container);
      } else {
        AddFile(st, first, end, sysRoot, depth + 1, use);
      }
      return;
    }
  }
  bool anySlave = false;
  // A missing slaves folder sets ec and gives no entries instead of throwing.
  for (const auto& slave : fs::directory_iterator(dir / "slaves", ec)) {
    dev_t slaveDev{};
    if (!ParseDev(ReadLine(slave.path() / "dev"), slaveDev)) continue;
    // A mapping's table is not read: every slave counts whole.
    AddBlock(slaveDev, 0, kAll, sysRoot, depth + 1, use, container);
    anySlave = true;
  }
  if (!anySlave) out.push_back({"disk " + DevText(dev), first, end});
}

void AddFile(const struct stat& st, std::uint64_t first, std::uint64_t end, const std::string& sysRoot, int depth,
             clStorageUse& use) {
  // Device and inode name the file, so hard links and other spellings of its path give the same
  // storage.
  use.direct.push_back({"file " + DevText(st.st_dev) + ":" + std::to_string(st.st_ino), first, end});
  // Devices without a block node (tmpfs, overlays) hold no disk of anyone's.
  if (major(st.st_dev) != 0) AddBlock(st.st_dev, 0, kAll, sysRoot, depth + 1, use, /*container=*/true);
}

// The octal escapes mountinfo writes for blanks and backslashes, undone.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Three octal digits follow the backslash: \040 becomes 0*64 + 4*8 + 0 = 32, a blank. The
    // first digit stops at 3 so that the value fits one byte.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
  struct stat st {};
  // Any failure of stat counts as missing, a dangling link or a folder that may not be searched
  // included.
  if (::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  if (S_ISREG(st.st_mode)) return PathKind::kRegularFile;
  if (S_ISBLK(st.st_mode)) return PathKind::kBlockDevice;
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  if (S_ISFIFO(st.st_mode)) return PathKind::kFifo;
  if (S_ISCHR(st.st_mode)) return PathKind::kCharacterDevice;
  if (S_ISSOCK(st.st_mode)) return PathKind::kSocket;
  return PathKind::kOther;
}

// A path that stat cannot examine, or that is neither a block device nor a regular file, gives
// empty lists.
clStorageUse ResolveStorage(const std::string& path, const std::string& sysRoot) {
  clStorageUse use;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return use;
  try {
    if (S_ISBLK(st.st_mode)) {
      AddBlock(st.st_rdev, 0, kAll, sysRoot, 0, use, /*container=*/false);
    } else if (S_ISREG(st.st_mode)) {
      AddFile(st, 0, kAll, sysRoot, 0, use);
    }
  } catch (...) {
    // Out of memory: what was found so far is all there is to compare.
  }
  return use;
}

std::vector<std::string> MountPointsOf(const std::string& devicePath, const std::string& mountInfo,
                                       const std::string& sysRoot) {
  std::vector<std::string> points;
  struct stat st {};
  if (::stat(devicePath.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return points;
  try {
    std::vector<std::string> devs{DevText(st.st_rdev)};
    std::error_code ec;
    const fs::path dir = fs::canonical(fs::path(sysRoot) / "dev/block" / devs.front(), ec);
    if (!ec) {
      // Partitions are folders below their disk's own, each holding a file named "partition".
      // Their numbers join the list so that a mounted partition is reported for the whole disk.
      for (const auto& child : fs::directory_iterator(dir, ec)) {
        if (fs::exists(child.path() / "partition", ec)) devs.push_back(ReadLine(child.path() / "dev"));
      }
    }
    std::ifstream in(mountInfo);
    std::string line;
    while (std::getline(in, line)) {
      // id parent major:minor root mount-point ...
      std::istringstream fields(line);
      std::string id, parent, dev, root, point;
      if (!(fields >> id >> parent >> dev >> root >> point)) continue;
      for (const std::string& d : devs)
        if (d == dev) points.push_back(Unescape(point));
    }
  } catch (...) {
    // The message loses its mount point, nothing else.
  }
  return points;
}

clExclusiveHold::~clExclusiveHold() {
  if (fd_ >= 0) ::close(fd_);
}

bool clExclusiveHold::Take(const std::string& path, std::string& why) {
  // Other kinds are not opened, and a hold taken earlier stays in place.
  if (KindOfPath(path) != PathKind::kBlockDevice) return true;
  // The old hold goes first: a second exclusive open of the same device would otherwise be refused
  // because of this object's own descriptor.
  if (fd_ >= 0) ::close(fd_);
  do {
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, which could otherwise
    // prolong the hold after the destructor closes it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC | O_NONBLOCK);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ >= 0) return true;
  if (errno != EBUSY) {
    why = "cannot be opened exclusively";
    return false;
  }
  // EBUSY does not tell a mounted device from one held by a program, so the mount table decides
  // the wording.
  const std::vector<std::string> points = MountPointsOf(path);
  if (points.empty()) {
    why = "held by another program";
  } else {
    why = "mounted on " + points.front();
    for (std::size_t i = 1; i < points.size(); ++i) why += ", " + points[i];
  }
  return false;
}

#endif
