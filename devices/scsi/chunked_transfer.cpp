#include "devices/scsi/chunked_transfer.h"

#include <algorithm>
#include <limits>

#include "os/device_io.h"

namespace {
// One system call moves at most this many bytes: its count is a 32-bit value.
constexpr std::uint64_t kMaxCallBytes = 0x80000000u;
}  // namespace

bool ChunkedTransfer(os::Handle handle, bool write, std::uint64_t lba, std::uint32_t sectorSize, void* buffer,
                     std::uint32_t count) {
  if (count == 0) return true;
  if (handle == os::kInvalidHandle || sectorSize == 0 || !buffer) return false;
  if (lba > std::numeric_limits<std::uint64_t>::max() / sectorSize) return false;
  std::uint64_t offset = lba * sectorSize;
  if (std::uint64_t{count} * sectorSize > std::numeric_limits<std::uint64_t>::max() - offset) return false;
  auto* at = static_cast<std::uint8_t*>(buffer);
  std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kMaxCallBytes / sectorSize));
  if (chunk == 0) return false;
  std::uint32_t done = 0;
  while (done < count) {
    const std::uint32_t k = std::min(chunk, count - done);
    const auto bytes = static_cast<std::uint32_t>(std::uint64_t{k} * sectorSize);
    std::uint32_t moved = 0;
    const bool ok = write ? os::WriteFileAt(handle, offset, at, bytes, moved)
                          : os::ReadFileAt(handle, offset, at, bytes, moved);
    if (ok) {
      // A short count leaves sectors unread or unwritten: that is a failed transfer, not
      // a successful one.
      if (moved != bytes) return false;
      at += bytes;
      offset += bytes;
      done += k;
      continue;
    }
    if (os::LastError() != os::kErrorNoSystemResources) return false;
    chunk /= 2;
    if (chunk == 0) return false;
  }
  return true;
}
