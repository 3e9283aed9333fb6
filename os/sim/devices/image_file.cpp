/*
 * Moves bytes between memory and absolute offsets of one open file or block device. Two sets of
 * small helpers, one for Windows and one for POSIX systems, hide the system calls, and the class
 * methods below them are shared. Open or Create sets the descriptor, the other calls fail while it
 * is -1, and Close puts it back to -1. Transfers check their range first, then loop over pieces
 * until the bytes are moved, the file ends or a call fails.
 */
#include "os/sim/devices/image_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
static_assert(sizeof(off_t) == 8, "image files need a 64-bit off_t");
#endif

namespace {
// Larger transfers go in pieces: the Windows runtime counts bytes in an int.
constexpr std::uint64_t kMaxPiece = std::uint64_t{1} << 30;
constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Compares by subtraction because offset + bytes could wrap. With offset at kMaxOffset, 0 bytes
// fit and 1 byte does not.
bool FitsFile(std::uint64_t offset, std::uint64_t bytes) { return offset <= kMaxOffset && bytes <= kMaxOffset - offset; }

#ifdef _WIN32
// Wide names, so that a host path outside the code page still opens.
int OpenFd(const std::filesystem::path& path, int flags) {
  // Without _O_BINARY the runtime would translate line ends and change the bytes of an image.
  return _wopen(path.c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE);
}
void CloseFd(int fd) { _close(fd); }
std::int64_t SeekEnd(int fd) { return _lseeki64(fd, 0, SEEK_END); }

// The runtime's descriptors carry one file position, so each piece seeks first.
std::int64_t ReadPiece(int fd, std::uint64_t offset, void* buffer, std::uint64_t bytes) {
  if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
  // The narrowing cast loses nothing as long as callers keep a piece within kMaxPiece, as both
  // loops below do.
  return _read(fd, buffer, static_cast<unsigned>(bytes));
}
std::int64_t WritePiece(int fd, std::uint64_t offset, const void* buffer, std::uint64_t bytes) {
  if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
  return _write(fd, buffer, static_cast<unsigned>(bytes));
}
bool SetLength(int fd, std::uint64_t bytes) {
  // Writing the last byte extends the file without writing the body (sparse under Wine).
  if (bytes == 0) return true;
  static const char zero = 0;
  // The length comes out exact only because kCreate has emptied the file: for 1024 bytes the one
  // byte goes to offset 1023.
  return WritePiece(fd, bytes - 1, &zero, 1) == 1;
}
// Device paths ("\\.\PhysicalDrive1") open as character devices here; only a folder is
// plainly no disk.
bool IsDiskKind(int fd) {
  struct _stat64 st;
  return _fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFDIR;
}
bool FlushFd(int fd) { return _commit(fd) == 0; }
bool SectorSizeOf(int, std::uint32_t&) { return false; }
constexpr int kNoWait = 0;
constexpr int kReadOnly = _O_RDONLY;
constexpr int kReadWrite = _O_RDWR;
constexpr int kCreate = _O_RDWR | _O_CREAT | _O_TRUNC;
#else
int OpenFd(const std::filesystem::path& path, int flags) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started later; the mode counts only when
    // O_CREAT makes the file.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
void CloseFd(int fd) { ::close(fd); }
std::int64_t SeekEnd(int fd) { return ::lseek(fd, 0, SEEK_END); }
std::int64_t ReadPiece(int fd, std::uint64_t offset, void* buffer, std::uint64_t bytes) {
  ssize_t n;
  do {
    // pread takes its own offset and leaves the file position alone, so SeekEnd cannot disturb a
    // transfer.
    n = ::pread(fd, buffer, static_cast<std::size_t>(bytes), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return n;
}
std::int64_t WritePiece(int fd, std::uint64_t offset, const void* buffer, std::uint64_t bytes) {
  ssize_t n;
  do {
    n = ::pwrite(fd, buffer, static_cast<std::size_t>(bytes), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return n;
}
bool SetLength(int fd, std::uint64_t bytes) { return ::ftruncate(fd, static_cast<off_t>(bytes)) == 0; }
// Opened without waiting (a FIFO would wait for a writer), then checked, then switched
// back to blocking transfers.
bool IsDiskKind(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}
bool FlushFd(int fd) {
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}
bool SectorSizeOf(int fd, std::uint32_t& bytes) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) return false;
#ifdef BLKSSZGET
  int size = 0;
  if (::ioctl(fd, BLKSSZGET, &size) != 0 || size <= 0) return false;
  bytes = static_cast<std::uint32_t>(size);
  return true;
#else
  return false;
#endif
}
constexpr int kNoWait = O_NONBLOCK;
constexpr int kReadOnly = O_RDONLY;
constexpr int kReadWrite = O_RDWR;
constexpr int kCreate = O_RDWR | O_CREAT | O_TRUNC;
#endif
}  // namespace

bool clImageFile::Open(const std::filesystem::path& path, bool readOnly) {
  Close();
  fd_ = OpenFd(path, (readOnly ? kReadOnly : kReadWrite) | kNoWait);
  // fstat needs an open descriptor, so the kind is checked after opening and a wrong one is closed
  // again.
  if (fd_ >= 0 && !IsDiskKind(fd_)) Close();
  return fd_ >= 0;
}

bool clImageFile::Create(const std::filesystem::path& path, std::uint64_t bytes) {
  Close();
  // The earlier file is closed by now even when the size is refused.
  if (bytes > kMaxOffset) return false;
  fd_ = OpenFd(path, kCreate);
  if (fd_ < 0) return false;
  if (!SetLength(fd_, bytes)) {
    Close();
    return false;
  }
  return true;
}

void clImageFile::Close() {
  if (fd_ >= 0) CloseFd(fd_);
  // The reset makes a second Close, such as the destructor's, do nothing.
  fd_ = -1;
}

bool clImageFile::Size(std::uint64_t& bytes) {
  if (fd_ < 0) return false;
  const std::int64_t end = SeekEnd(fd_);
  if (end < 0) return false;
  bytes = static_cast<std::uint64_t>(end);
  return true;
}

bool clImageFile::ReadAt(std::uint64_t offset, void* buffer, std::uint64_t bytes) {
  std::uint64_t done = 0;
  // The end of the file is no error to ReadUpTo, so the count has to be compared here: 100 bytes
  // asked at offset 60 of a 100-byte file give done = 40 and false.
  return ReadUpTo(offset, buffer, bytes, done) && done == bytes;
}

bool clImageFile::ReadUpTo(std::uint64_t offset, void* buffer, std::uint64_t bytes, std::uint64_t& done) {
  done = 0;
  if (fd_ < 0 || !FitsFile(offset, bytes)) return false;
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (bytes > 0) {
    const std::uint64_t piece = bytes < kMaxPiece ? bytes : kMaxPiece;
    const std::int64_t n = ReadPiece(fd_, offset, p, piece);
    if (n < 0) return false;
    // Zero bytes means the end of the file: the call succeeds and done stays short.
    if (n == 0) break;
    p += n;
    done += static_cast<std::uint64_t>(n);
    offset += static_cast<std::uint64_t>(n);
    bytes -= static_cast<std::uint64_t>(n);
  }
  return true;
}

bool clImageFile::WriteAt(std::uint64_t offset, const void* buffer, std::uint64_t bytes) {
  if (fd_ < 0 || !FitsFile(offset, bytes)) return false;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  while (bytes > 0) {
    const std::uint64_t piece = bytes < kMaxPiece ? bytes : kMaxPiece;
    const std::int64_t n = WritePiece(fd_, offset, p, piece);
    // A write that moves nothing counts as failure, since repeating it might never end. Pieces
    // written before a failure stay written.
    if (n <= 0) return false;
    p += n;
    offset += static_cast<std::uint64_t>(n);
    bytes -= static_cast<std::uint64_t>(n);
  }
  return true;
}

bool clImageFile::Flush() { return fd_ >= 0 && FlushFd(fd_); }

bool clImageFile::DeviceSectorSize(std::uint32_t& bytes) { return fd_ >= 0 && SectorSizeOf(fd_, bytes); }
