#include "os/sim/devices/image_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/types.h>
#include <unistd.h>
static_assert(sizeof(off_t) == 8, "image files need a 64-bit off_t");
#endif

namespace {
// Larger transfers go in pieces: the Windows runtime counts bytes in an int.
constexpr std::uint64_t kMaxPiece = std::uint64_t{1} << 30;
constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

bool FitsFile(std::uint64_t offset, std::uint64_t bytes) { return offset <= kMaxOffset && bytes <= kMaxOffset - offset; }

#ifdef _WIN32
// Wide names, so that a host path outside the code page still opens.
int OpenFd(const std::filesystem::path& path, int flags) {
  return _wopen(path.c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE);
}
void CloseFd(int fd) { _close(fd); }
std::int64_t SeekEnd(int fd) { return _lseeki64(fd, 0, SEEK_END); }

// The runtime's descriptors carry one file position, so each piece seeks first.
std::int64_t ReadPiece(int fd, std::uint64_t offset, void* buffer, std::uint64_t bytes) {
  if (_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) return -1;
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
  return WritePiece(fd, bytes - 1, &zero, 1) == 1;
}
constexpr int kReadOnly = _O_RDONLY;
constexpr int kReadWrite = _O_RDWR;
constexpr int kCreate = _O_RDWR | _O_CREAT | _O_TRUNC;
#else
int OpenFd(const std::filesystem::path& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  return fd;
}
void CloseFd(int fd) { ::close(fd); }
std::int64_t SeekEnd(int fd) { return ::lseek(fd, 0, SEEK_END); }
std::int64_t ReadPiece(int fd, std::uint64_t offset, void* buffer, std::uint64_t bytes) {
  ssize_t n;
  do {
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
constexpr int kReadOnly = O_RDONLY;
constexpr int kReadWrite = O_RDWR;
constexpr int kCreate = O_RDWR | O_CREAT | O_TRUNC;
#endif
}  // namespace

bool clImageFile::Open(const std::filesystem::path& path, bool readOnly) {
  Close();
  fd_ = OpenFd(path, readOnly ? kReadOnly : kReadWrite);
  return fd_ >= 0;
}

bool clImageFile::Create(const std::filesystem::path& path, std::uint64_t bytes) {
  Close();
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
    if (n <= 0) return false;
    p += n;
    offset += static_cast<std::uint64_t>(n);
    bytes -= static_cast<std::uint64_t>(n);
  }
  return true;
}
