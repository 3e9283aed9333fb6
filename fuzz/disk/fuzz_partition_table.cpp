// Every partition-table check over arbitrary bytes, including spans shorter than a
// sector: none may read outside its span or trip the sanitizers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "disk/partition_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Copies, so each check sees a heap block of exactly the span's size.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::span<const std::uint8_t> all(bytes);

  volatile bool sink = IsValidMbrEntry(all);
  sink = IsValidMbr(all);
  sink = IsProtectiveMbr(all);
  sink = IsProtectiveMbr(all, size * 977);
  sink = IsExtendedType(size ? bytes[0] : 0);
  sink = IsValidGptHeader(all);
  (void)sink;

  const std::size_t half = size / 2;
  (void)GptHeadersAgree(all.first(half), all.subspan(half));
  (void)GptEntryArrayBytes(all);
  (void)GptEntryArraySectors(all, size > 4 ? bytes[4] * 512u : 512u);
  (void)GptEntryArrayCrcMatches(all.first(half), all.subspan(half));

  std::vector<std::uint8_t> four(all.begin(), all.begin() + (size < 64 ? size : 64));
  const std::uint64_t base = size >= 8 ? bytes[size - 1] * 0x01010101ull : 0;
  (void)RebaseMbrEntries(four, base, base / 3);
  (void)FindExtendedLink(four);
  (void)MbrEntryAt(four, size % 7);

  std::vector<std::uint8_t> table;
  if (CollectMbrEntries(table, all, base, base >> 1) && table.size() != 64) __builtin_trap();
  return 0;
}
