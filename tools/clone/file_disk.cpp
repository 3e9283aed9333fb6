/*
 * Presents an image file as a disk of fixed-size sectors. Opening checks the path, takes the one
 * handle and fixes the sector count; from then on sector reads and writes, and the table writes
 * too, go through Transfer, which holds the range and read-only checks. Table changes are built in
 * memory from the present sector 0 and then written sector by sector. Failures while opening are
 * told in words, later ones only as false.
 */
#include "tools/clone/file_disk.h"

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "base/utf8_text.h"
#include "disk/drive_layout_records.h"
#include "disk/mbr_layout.h"
#include "os/error_text.h"
#include "os/file.h"
#include "os/volume.h"

namespace {
// A transfer larger than this goes in pieces: the file calls count bytes in 32 bits.
constexpr std::uint32_t kMaxPiece = 16u << 20;
// The file position is passed as a signed 64-bit number, so no offset may go beyond this.
constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

bool IsSupportedSectorSize(std::uint32_t size) { return size == 512 || size == 4096; }
// The high half counts units of 2^32 sectors: low 5 and high 1 give sector 4294967301.
std::uint64_t JoinLba(std::uint32_t low, std::uint32_t high) { return (static_cast<std::uint64_t>(high) << 32) | low; }

// The system's text is trimmed of its line end and full stop so that it can stand inside a
// sentence, as in "Access is denied (error 5)". When there is no text, the number alone is given.
std::string SystemError(std::uint32_t code) {
  std::u16string text;
  std::string words;
  if (os::FormatSystemMessageW(code, text)) words = Utf16ToUtf8(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
    words.pop_back();
  return words.empty() ? "error " + std::to_string(code) : words + " (error " + std::to_string(code) + ")";
}

// "\\.\PhysicalDrive1", "\\.\C:", "\\?\Volume{...}": opened, they would reach a device
// through the file call, which is never what a path to an image file means.
bool InDeviceNamespace(const std::string& path) {
  // The length is tested first, which keeps the four index reads in range. Either slash counts,
  // since Windows takes both as separators, so "//./C:" is caught as well.
  return path.size() >= 4 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
         (path[2] == '.' || path[2] == '?') && (path[3] == '\\' || path[3] == '/');
}
}  // namespace

// Takes over the handle, which the destructor closes; copying is deleted, so it is closed once.
clFileDisk::clFileDisk(os::Handle handle, std::uint32_t sectorSize, std::uint64_t sectorCount, std::int32_t diskNumber,
                       bool readOnly)
    : handle_(handle), sectorSize_(sectorSize), sectorCount_(sectorCount), diskNumber_(diskNumber), readOnly_(readOnly) {}

clFileDisk::~clFileDisk() { os::CloseHandle(handle_); }

std::unique_ptr<clFileDisk> clFileDisk::Open(const std::string& path, std::uint32_t sectorSize, std::int32_t diskNumber,
                                             bool readOnly, std::string& why) {
  if (!IsSupportedSectorSize(sectorSize)) {
    why = "sectors of " + std::to_string(sectorSize) + " bytes are not supported";
    return nullptr;
  }
  if (InDeviceNamespace(path)) {
    why = path + " names a device, not an image file";
    return nullptr;
  }
  // Asked before opening, so that a folder gets its own message and not a general failure to open.
  const std::uint32_t attributes = os::GetFileAttributesA(path.c_str());
  if (attributes == os::kInvalidFileAttributes) {
    why = "cannot open " + path + ": " + SystemError(os::LastError());
    return nullptr;
  }
  if (attributes & os::kFileAttributeDirectory) {
    why = path + " is a folder: only an image file or a disk can be cloned";
    return nullptr;
  }
  const std::uint32_t access = readOnly ? os::kGenericRead : os::kGenericRead | os::kGenericWrite;
  const std::uint32_t share = readOnly ? os::kFileShareRead : 0;
  const os::Handle handle = os::CreateFileA(path.c_str(), access, share, os::kOpenExisting, os::kFileAttributeNormal);
  if (handle == os::kInvalidHandle) {
    why = "cannot open " + path + (readOnly ? " for reading: " : " for reading and writing: ") +
          SystemError(os::LastError());
    return nullptr;
  }
  std::uint64_t bytes = 0;
  if (!os::GetFileSize(handle, bytes)) {
    // The error code is read before the handle is closed, because another system call may replace
    // it.
    why = "cannot measure " + path + ": " + SystemError(os::LastError());
    os::CloseHandle(handle);
    return nullptr;
  }
  // Division drops a trailing part sector: 1300 bytes in 512-byte sectors count as 2.
  std::unique_ptr<clFileDisk> disk(new (std::nothrow)
                                       clFileDisk(handle, sectorSize, bytes / sectorSize, diskNumber, readOnly));
  // No object exists to own the handle here, so it has to be closed by hand.
  if (!disk) {
    why = "out of memory";
    os::CloseHandle(handle);
  }
  return disk;
}

bool clFileDisk::GetGeometry(std::uint32_t& tracksPerCylinder, std::uint32_t& sectorsPerTrack) {
  // An image file has no geometry of its own; this is what the system gives a disk of
  // any size today.
  tracksPerCylinder = 255;
  sectorsPerTrack = 63;
  return true;
}

bool clFileDisk::Transfer(bool write, std::uint64_t lba, void* buffer, std::uint32_t count) {
  // An empty transfer succeeds before the other checks, even with a null buffer or on a read-only
  // disk.
  if (count == 0) return true;
  // The order matters: once lba is known to be within the count, the subtraction cannot wrap,
  // whereas lba + count could. On a disk of 100 sectors, 3 sectors at 98 fail because 3 > 2.
  if (buffer == nullptr || lba > sectorCount_ || count > sectorCount_ - lba) return false;
  if (write && readOnly_) return false;
  // lba * sector size stays inside the file, which the system measured in 63 bits.
  std::uint64_t offset = lba * sectorSize_;
  std::uint64_t left = static_cast<std::uint64_t>(count) * sectorSize_;
  if (offset > kMaxOffset || left > kMaxOffset - offset) return false;
  // One seek is enough, as each piece moves the handle's position on to the start of the next.
  if (!os::SetFilePointer(handle_, static_cast<std::int64_t>(offset), os::kFileBegin, nullptr)) return false;
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (left > 0) {
    // 9000 sectors of 4096 bytes are 36864000 bytes and go as two pieces of 16777216 and one of
    // 3309568. If a later piece fails, the earlier ones have already been transferred.
    const std::uint32_t piece = left < kMaxPiece ? static_cast<std::uint32_t>(left) : kMaxPiece;
    std::uint32_t done = 0;
    const bool ok = write ? os::WriteFile(handle_, p, piece, done) : os::ReadFile(handle_, p, piece, done);
    // A short transfer is the end of a file that shrank under the clone, or a full disk.
    if (!ok || done != piece) return false;
    p += piece;
    left -= piece;
  }
  return true;
}

bool clFileDisk::ReadSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, void* buffer, std::uint32_t count) {
  return Transfer(false, JoinLba(lbaLow, lbaHigh), buffer, count);
}

bool clFileDisk::WriteSectors(std::uint32_t lbaLow, std::uint32_t lbaHigh, const void* buffer, std::uint32_t count) {
  // Transfer only reads from the buffer when writing.
  return Transfer(true, JoinLba(lbaLow, lbaHigh), const_cast<void*>(buffer), count);
}

bool clFileDisk::Flush() {
  // Nothing can have been written through a read-only disk, so there is nothing to flush.
  if (readOnly_) return true;
  return os::FlushFileBuffers(handle_);
}

// Sector 0 is read first because the new records are built over its present content. All records
// are ready before the first write, so a failed build leaves the file as it was; a failed write
// leaves the records before it in place. Each record must hold a whole sector, since that is what
// Transfer takes from it.
bool clFileDisk::SetLayout(std::uint32_t signature, const std::uint8_t* entries, std::size_t entryBytes) {
  std::vector<std::uint8_t> sector0;
  std::vector<clRecordImage> records;
  try {
    sector0.resize(sectorSize_);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!Transfer(false, 0, sector0.data(), 1)) return false;
  if (!BuildDriveLayoutRecords(signature, std::span<const std::uint8_t>(entries, entryBytes), sectorSize_, sectorCount_,
                               sector0, records))
    return false;
  for (clRecordImage& r : records)
    if (!Transfer(true, r.lba, r.bytes.data(), 1)) return false;
  return true;
}

bool clFileDisk::ClearDriveLayout(std::uint32_t signature) {
  // A table of zeroed entries goes the same way as a real one, so sector 0 is rebuilt and not
  // simply wiped.
  const std::uint8_t empty[mbr::kTableBytes] = {};
  return SetLayout(signature, empty, sizeof empty);
}

bool clFileDisk::WriteDriveLayout(std::uint32_t signature, const std::uint8_t* entries, std::uint32_t entryCount,
                                  std::uint32_t bytesPerSector) {
  // The table is kept in the file's own sectors; one in another unit would land at the
  // wrong bytes, and is refused instead.
  if (entries == nullptr || entryCount == 0 || bytesPerSector != sectorSize_) return false;
  // Multiplied in 64 bits, so the check below can catch a product too large for a 32-bit size_t.
  const std::uint64_t bytes = static_cast<std::uint64_t>(entryCount) * kMbrEntryBytes;
  if (bytes > std::numeric_limits<std::size_t>::max()) return false;
  return SetLayout(signature, entries, static_cast<std::size_t>(bytes));
}
