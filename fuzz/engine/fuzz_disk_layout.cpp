// The clone plan over a disk made of the fuzz input: reading the layout (MBR chains that
// loop or wander, damaged GPTs), dividing it into segments, and the clone set-up (filling
// a row, checking, planning) with the planned layout written onto a second disk. Nothing
// may hang, read or write outside a disk, or break the segment order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/clone_setup.h"
#include "engine/plan/clone_plan.h"
#include "engine/plan/segments.h"
#include "tests/support/test_disk.h"

namespace {

// A disk over bytes: sectors past the data read as zeros up to the claimed size; writes
// go to a sparse map so a large claimed disk costs nothing.
class BufferDisk : public clTestDisk {
public:
  BufferDisk(const std::uint8_t* data, std::size_t size, std::uint32_t sectorSize, std::uint64_t sectors)
      : clTestDisk(sectors, sectorSize), data_(data), size_(size) {}

  bool ReadAt(std::uint64_t lba, void* buffer, std::uint32_t count) override {
    ++reads;
    if (!OnDisk(lba, count)) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i, out += sectorBytes) {
      const std::uint64_t at = (lba + i) * sectorBytes;
      std::memset(out, 0, sectorBytes);
      const auto written = writes_.find(lba + i);
      if (written != writes_.end()) {
        std::memcpy(out, written->second.data(), sectorBytes);
      } else if (at < size_) {
        std::memcpy(out, data_ + at, static_cast<std::size_t>(std::min<std::uint64_t>(sectorBytes, size_ - at)));
      }
    }
    return true;
  }
  bool WriteAt(std::uint64_t lba, const void* buffer, std::uint32_t count) override {
    if (!OnDisk(lba, count)) std::abort();  // the plan never writes outside a disk
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i, in += sectorBytes) writes_[lba + i].assign(in, in + sectorBytes);
    return true;
  }
  bool ClearDriveLayout(std::uint32_t) override { return true; }
  bool WriteDriveLayout(std::uint32_t, const std::uint8_t* entries, std::uint32_t entryCount,
                        std::uint32_t bytesPerSector) override {
    if (entries == nullptr || entryCount == 0 || bytesPerSector != sectorBytes) std::abort();
    volatile std::uint8_t last = entries[std::size_t{entryCount} * kMbrEntryBytes - 1];
    (void)last;
    return true;
  }

  std::uint64_t reads = 0;

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::map<std::uint64_t, std::vector<std::uint8_t>> writes_;
};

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

  BufferDisk source(data, size, sectorSize, sectors);
  const DiskLayout layout = ReadDiskLayout(source);
  if (source.reads > kMaxExtendedRecords + 8) std::abort();  // the chain and the GPT reads, bounded
  if (layout.partitionStyle == kStyleMbr && layout.TableBytes() != layout.entryCount * kMbrEntryBytes) std::abort();

  std::vector<Segment> segments;
  if (BuildSegments(layout, segments)) CheckSegments(segments);

  const std::uint64_t destinationSectors = sectors + destinationExtra;
  BufferDisk destination(nullptr, 0, sectorSize, destinationSectors);
  clPartitionEntryList sourceList, planned;
  const CloneSetup setup = SetUpClone(source, destination, sourceList, planned);
  if (setup.status == CloneSetupStatus::kNoMemory) return 0;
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
  // A plan the check passed must also be writable.
  if (setup.status == CloneSetupStatus::kPlanned && !written) std::abort();
  return 0;
}
