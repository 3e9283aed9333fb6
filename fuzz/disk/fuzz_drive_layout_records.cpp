// The records a set-layout request writes, for arbitrary entry tables (they come from
// the source disk): every record must land inside the disk, on a sector of its own.
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "disk/drive_layout_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t sectorSize = (data[0] & 1) ? 4096 : 512;
  // Small disks so that the bounds are actually reached.
  const std::uint64_t sectorCount = (std::uint64_t{data[1]} << 8 | data[2]) * (data[3] % 8 + 1);
  const std::span<const std::uint8_t> entries(data + 4, size - 4);
  const std::vector<std::uint8_t> sector0(sectorSize, 0xF6);
  std::vector<clRecordImage> records;
  if (!BuildDriveLayoutRecords(0x12345678, entries, sectorSize, sectorCount, sector0, records)) {
    if (!records.empty()) __builtin_trap();
    return 0;
  }
  std::set<std::uint64_t> seen;
  for (const clRecordImage& r : records) {
    if (r.lba >= sectorCount || r.bytes.size() != sectorSize || !seen.insert(r.lba).second) __builtin_trap();
    if (r.bytes[510] != 0x55 || r.bytes[511] != 0xAA) __builtin_trap();
  }
  if (records.empty() || records.back().lba != 0 || records.back().bytes[0] != 0xF6) __builtin_trap();
  return 0;
}
