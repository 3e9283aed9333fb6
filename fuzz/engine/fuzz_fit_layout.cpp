// The fitted layout over a source table made of the fuzz input, for a destination of any
// size: a layout it gives keeps every partition apart, inside the destination, on 1 MiB,
// raw ones at their length and resized ones within their bounds, and can be written; a
// refusal names a size on which it does fit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/plan/fit_layout.h"
#include "engine/plan/partition_entry_list.h"
#include "disk/drive_layout_records.h"
#include "tests/support/memory_disk.h"

namespace {

std::vector<PartitionEntry> Partitions(const DiskLayout& layout) {
  clPartitionEntryList list;
  std::vector<PartitionEntry> out;
  if (!list.Load(layout)) return out;
  for (const auto& e : list.entries) {
    if (e->entryKind == EntryKind::Partition) out.push_back(*e);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // Header: sector size, the destination's size against the source's, which partitions
  // are rebuilt, and how full they are.
  const std::uint32_t sectorSize = (data[0] & 1) ? 4096 : 512;
  const std::uint64_t extra = (data[0] & 2) ? (static_cast<std::uint64_t>(data[0] >> 2) << 20) : 0;
  const std::uint8_t scale = data[1];
  const std::uint8_t resizedMask = data[2];
  const std::uint8_t fullness = data[3];
  data += 4;
  size -= 4;
  const std::uint64_t sectors = (size + sectorSize - 1) / sectorSize + extra;

  kvtest::MemoryDisk disk(sectors, sectorSize);
  disk.backing = std::span<const std::uint8_t>(data, size);
  disk.writeEnd = 0;
  disk.abortOnStrayWrite = true;
  const DiskLayout source = ReadDiskLayout(disk);
  if (!source.fault.empty()) return 0;  // never cloned
  const std::vector<PartitionEntry> before = Partitions(source);

  std::vector<FitPartition> fits;
  for (const PartitionEntry& e : before) {
    FitPartition f;
    f.partitionIndex = e.partitionIndex;
    f.resized = (resizedMask >> (e.partitionIndex % 8) & 1) != 0;
    f.minSectors = e.length / 256 * fullness;
    if (e.partitionIndex % 3 == 0) f.maxSectors = e.length * 2 + 1;
    fits.push_back(f);
  }
  // From a sixteenth to sixteen times the source, or far beyond.
  const std::uint64_t destination = scale == 255 ? sectors << 20 : sectors * (scale + 1) / 16 + (scale & 7);
  const FitPlan plan = PlanFitLayout(source, fits, destination);
  if (plan.refusal == FitRefusal::kTooSmall) {
    if (plan.neededSectors <= destination) std::abort();
    if (PlanFitLayout(source, fits, plan.neededSectors).refusal != FitRefusal::kNone) std::abort();
    return 0;
  }
  if (plan.refusal != FitRefusal::kNone) return 0;

  const std::vector<PartitionEntry> after = Partitions(plan.layout);
  if (after.size() != before.size() || plan.layout.totalSectors != destination) std::abort();
  const std::uint64_t align = kFitAlignBytes / sectorSize;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const PartitionEntry& a = after[i];
    if (a.start % align != 0 || a.length == 0 || a.start + a.length > destination) std::abort();
    if (i > 0 && after[i - 1].start + after[i - 1].length > a.start) std::abort();  // apart, in order
    const FitPartition* f = nullptr;
    for (const FitPartition& p : fits) {
      if (p.partitionIndex == a.partitionIndex) f = &p;
    }
    const PartitionEntry* b = nullptr;
    for (const PartitionEntry& e : before) {
      if (e.partitionIndex == a.partitionIndex) b = &e;
    }
    if (f == nullptr || b == nullptr) std::abort();
    if (!f->resized && a.length != b->length) std::abort();
    if (f->resized && (a.length < f->minSectors || a.length > f->maxSectors)) std::abort();
  }
  if (plan.layout.partitionStyle == kStyleMbr) {
    std::vector<std::uint8_t> sector0(sectorSize, 0);
    std::vector<clRecordImage> records;
    if (!BuildDriveLayoutRecords(1, plan.layout.table, sectorSize, destination, sector0, records)) std::abort();
  }
  return 0;
}
