// The log-file restart patch over arbitrary restart and buffer pages: a log is either
// patched consistently or left exactly as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_log_file.h"
#include "engine/ntfs/ntfs_result.h"

namespace {
void Require(bool condition) {
  if (!condition) std::abort();
}
// Where the input's bytes go: the start of each restart page and the first buffer page.
constexpr std::size_t kPieces[][2] = {{0x0000, 0x200}, {0x1000, 0x200}, {0x2000, 0x600}, {0x3000, 0x40}};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the log's length, so short logs are tried too.
  const std::size_t length = 0x3F00 + (le16(std::span<const std::uint8_t>(data, 2), 0) & 0x1FF);
  std::vector<std::uint8_t> log(length, 0);
  std::size_t at = 2;
  for (const auto& piece : kPieces) {
    const std::size_t n = std::min(piece[1], size - at);
    if (piece[0] + n <= log.size()) std::copy_n(data + at, n, log.begin() + piece[0]);
    at += n;
  }
  const std::vector<std::uint8_t> before = log;
  const std::uint32_t r = PatchLogFileRestart(log);
  Require(r == NTFS_OK || r == NTFS_INVALID);
  if (r == NTFS_INVALID) {
    Require(log == before);
    return 0;
  }
  Require(log.size() >= 0x4000);
  Require(std::equal(log.begin() + 0x2000, log.begin() + 0x3000, log.begin() + 0x3000));
  const std::uint64_t last = le64(log, 0x2020);
  const std::uint64_t current0 = le64(log, le16(log, 0x18));
  const std::uint64_t current1 = le64(log, 0x1000 + le16(log, 0x1018));
  Require(current0 == last || current1 == last);
  return 0;
}
