// The clone plan over a disk made of the fuzz input: reading the layout (MBR chains that
// loop or wander, damaged GPTs read from their other copy), dividing it into segments,
// and the clone set-up (filling a row, checking, planning) with the planned layout written
// onto a second disk. Nothing may hang, read or write outside a disk, break the segment
// order, or clone a table that has a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "disk/partition_table.h"
#include "engine/clone_setup.h"
#include "engine/plan/clone_plan.h"
#include "engine/plan/segments.h"
#include "tests/support/memory_disk.h"

namespace {

// A disk over the input's bytes, of any claimed size; what the plan writes is kept apart
// from them, and a write outside the disk ends the program.
kvtest::MemoryDisk InputDisk(const std::uint8_t* data, std::size_t size, std::uint32_t sectorSize,
                             std::uint64_t sectors) {
  kvtest::MemoryDisk disk(sectors, sectorSize);
  disk.backing = std::span<const std::uint8_t>(data, size);
  disk.writeEnd = sectors;
  disk.abortOnStrayWrite = true;
  disk.applyLayout = false;
  return disk;
}

void CheckSegments(const std::vector<Segment>& segments) {
  for (std::size_t i = 1; i < segments.size(); ++i) {
    if (segments[i].start < segments[i - 1].start) std::abort();
    // A gap or unused area never overlaps what follows it.
    const Segment& p = segments[i - 1];
    if (p.entryKind != EntryKind::Partition && p.start + p.length > segments[i].start) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // Header: sector size, how far the claimed disk reaches past the data, the destination.
  const std::uint32_t sectorSize = (data[0] & 1) ? 4096 : 512;
  const std::uint64_t extra = (data[0] & 2) ? (std::uint64_t{data[1]} << 24) : data[1];
  const std::uint64_t destinationExtra = std::uint64_t{data[2]} << (data[3] & 31);
  data += 4;
  size -= 4;
  const std::uint64_t sectors = (size + sectorSize - 1) / sectorSize + extra;

  kvtest::MemoryDisk source = InputDisk(data, size, sectorSize, sectors);
  const DiskLayout layout = ReadDiskLayout(source);
  if (source.reads.size() > kMaxExtendedRecords + 8) std::abort();  // the chain and the GPT reads, bounded
  if (layout.partitionStyle == kStyleMbr && layout.TableBytes() != layout.entryCount * kMbrEntryBytes) std::abort();
  // A GPT read from either copy gives both headers, valid and agreeing.
  if (layout.partitionStyle == kStyleGpt) {
    const auto table = std::span<const std::uint8_t>(layout.table);
    if (table.size() < 1024 || !IsValidGptHeader(table.subspan(0, 512)) || !IsValidGptHeader(table.subspan(512, 512)) ||
        !GptHeadersAgree(table.subspan(0, 512), table.subspan(512, 512)))
      std::abort();
  }

  std::vector<Segment> segments;
  if (BuildSegments(layout, segments)) CheckSegments(segments);

  const std::uint64_t destinationSectors = sectors + destinationExtra;
  kvtest::MemoryDisk destination = InputDisk(nullptr, 0, sectorSize, destinationSectors);
  clPartitionEntryList sourceList, planned;
  const CloneSetup setup = SetUpClone(source, destination, sourceList, planned);
  if (setup.status == CloneSetupStatus::kNoMemory) return 0;
  if (setup.status == CloneSetupStatus::kPlanned && !layout.fault.empty()) std::abort();  // never cloned
  if (setup.status == CloneSetupStatus::kRefused) {
    // What the check refused is planned and written all the same: the writer must stay
    // safe on layouts no clone would reach it with.
    planned.layout.bytesPerSector = sectorSize;
    planned.layout.totalSectors = destinationSectors;
    if (!LoadPlan(planned, sourceList)) return 0;
  }
  for (const auto& e : planned.entries) {
    if (e->linkedSource != nullptr && e->linkedSource->partitionIndex != e->partitionIndex) std::abort();
  }
  const bool written = WriteDiskLayout(destination, planned.layout, 0x12345678);
  for (const kvtest::LayoutCall& call : destination.layoutCalls) {
    if (call.entryCount == 0 || call.bytesPerSector != sectorSize) std::abort();
  }
  // A plan the check passed must also be writable.
  if (setup.status == CloneSetupStatus::kPlanned && !written) std::abort();
  return 0;
}
