/*
 * Decides whether a source disk can be cloned to a given destination, plans the destination's
 * partition table and writes it. CheckClone gives the first reason to refuse, and the CanClone
 * overloads reduce that to yes or no. PlanDestinationLayout copies an MBR or GPT table unchanged,
 * and gives a volume without a table an MBR of one entry. WriteDiskLayout puts the plan on the
 * disk, and only there is a GPT table rebuilt for the destination's size.
 */
#include "engine/plan/clone_plan.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

#include "disk/mbr_layout.h"
#include "disk/partition_table.h"
#include "engine/volume/volume_kind.h"

namespace {
// MBR entries hold start and length as 32-bit sector numbers.
constexpr std::uint64_t kMbrSectorLimit = std::uint64_t{1} << 32;

// For a source without a table, entry 0 of its table field describes the volume. A zero sector
// count there means there is nothing to plan.
bool TablelessPlanPossible(const DiskLayout& source) {
  return source.totalSectors < kMbrSectorLimit && MbrEntryAt(source.table, 0).sectorCount != 0;
}

// Whether a destination of `sectors` holds the plan of a source whose partitions end at
// lastEnd.
bool Fits(const DiskLayout& source, std::uint64_t lastEnd, std::uint64_t sectors) {
  // MBR needs only room for the last partition, while a source without a table also needs space
  // beyond the start its new partition will get.
  switch (source.partitionStyle) {
    case kStyleNone:
      return TablelessPlanPossible(source) && sectors > kTablelessPartitionStart && sectors >= lastEnd;
    case kStyleMbr:
      return sectors >= lastEnd;
    case kStyleGpt: {
      // The backup array and header go after the last partition.
      const std::uint64_t tail = GptTableArraySectors(source.table, source.bytesPerSector) + 1;
      // The tail is compared first so that the subtraction cannot wrap. With an array of 32
      // sectors the tail is 33, and partitions ending at 1000 need 1033 sectors.
      return sectors >= tail && sectors - tail >= lastEnd;
    }
    default:
      return false;
  }
}

// One entry covers the disk from sector 1 with the largest 32-bit count, whatever the disk's real
// size; the other entries stay zero.
bool WriteProtectiveMbr(clSectorDisk& destination, std::uint32_t signature, std::uint32_t bytesPerSector) {
  std::array<std::uint8_t, mbr::kTableBytes> entries{};
  clMbrEntry protective;
  protective.type = mbr::kTypeProtective;
  protective.startLba = 1;
  protective.sectorCount = 0xFFFFFFFFu;
  PutMbrEntry(entries, 0, protective);
  return destination.WriteDriveLayout(signature, entries.data(), mbr::kEntryCount, bytesPerSector);
}
}  // namespace

// For a source without a table, destination.totalSectors must be set beforehand. The new table is
// complete before any field of the destination changes, so a false return leaves the destination
// as it was.
bool PlanDestinationLayout(const DiskLayout& source, DiskLayout& destination) {
  try {
    if (source.partitionStyle == kStyleMbr || source.partitionStyle == kStyleGpt) {
      std::vector<std::uint8_t> table = source.table;
      destination.partitionStyle = source.partitionStyle;
      destination.entryCount = source.entryCount;
      destination.table = std::move(table);
      return true;
    }
    if (source.partitionStyle != kStyleNone || !TablelessPlanPossible(source)) return false;
    if (destination.totalSectors <= kTablelessPartitionStart) return false;
    const clMbrEntry volume = MbrEntryAt(source.table, 0);
    clMbrEntry e;
    // The volume's type is a file system code for exFAT, which has to become a partition type
    // byte; other values are used as they are.
    e.type = volume.type == FS_EXFAT ? kTypeExFat : volume.type;
    e.startLba = kTablelessPartitionStart;
    // The sum below is made in 64 bits, as 32 could wrap. If the start were 2048, a volume of
    // 1000000 sectors on a disk of 1000000 would get 997952.
    e.sectorCount = volume.sectorCount;
    // Cut to the disk's end whatever its size: past it the partition would not exist.
    if (std::uint64_t{kTablelessPartitionStart} + e.sectorCount > destination.totalSectors)
      e.sectorCount = static_cast<std::uint32_t>(destination.totalSectors - kTablelessPartitionStart);
    std::vector<std::uint8_t> table(mbr::kTableBytes, 0);
    PutMbrEntry(table, 0, e);
    destination.partitionStyle = kStyleMbr;
    destination.entryCount = mbr::kEntryCount;
    destination.table = std::move(table);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The order of the tests decides which reason is reported when several apply. Only entries that
// are partitions count.
CloneCheck CheckClone(const clPartitionEntryList& source, std::uint32_t destinationBytesPerSector,
                      std::uint64_t destinationSectors) {
  CloneCheck check;
  check.destinationSectors = destinationSectors;
  // A reference into the result, so the furthest end found is reported even when the clone is
  // refused.
  std::uint64_t& lastEnd = check.partitionsEnd;
  // A table that does not describe its disk would be copied wrong, whatever the destination.
  if (!source.layout.fault.empty()) {
    check.refusal = CloneRefusal::kSourceLayoutFault;
    check.sourceFault = source.layout.fault;
    return check;
  }
  bool any = false;
  bool endless = false;  // a partition whose end is past what 64 bits hold
  for (const auto& e : source.entries) {
    if (e->entryKind != EntryKind::Partition) continue;
    // The type byte too: an entry not yet identified still belongs to a dynamic disk.
    if (e->fsKind == FS_DYNAMIC || e->typeByte == kTypeDynamicDisk) {
      check.refusal = CloneRefusal::kDynamicDisk;
      return check;
    }
    any = true;
    // Tested by subtraction because start + length would wrap to a small number and make the
    // partition seem to fit.
    if (e->length > std::numeric_limits<std::uint64_t>::max() - e->start) {
      endless = true;
      continue;
    }
    lastEnd = std::max(lastEnd, e->start + e->length);
  }
  const DiskLayout& layout = source.layout;
  const bool gpt = layout.partitionStyle == kStyleGpt;
  if (!any) {
    check.refusal = CloneRefusal::kNoPartition;
  } else if (destinationBytesPerSector != layout.bytesPerSector) {
    // A layout in one sector size means other sectors on a disk of another.
    check.refusal = CloneRefusal::kSectorSizesDiffer;
  } else if (destinationSectors < lastEnd + (gpt ? 1 : 0) ||
             (layout.partitionStyle == kStyleNone && destinationSectors <= kTablelessPartitionStart)) {
    check.refusal = CloneRefusal::kDestinationTooSmall;
  } else if (endless || layout.bytesPerSector == 0 || !Fits(layout, lastEnd, destinationSectors)) {
    // With partitions ending at 1000 and a GPT tail of 33, 1000 sectors are already too small,
    // 1001 to 1032 end here and 1033 pass. The zero sector size is tested ahead of Fits, which
    // passes it on for GPT.
    check.refusal = gpt ? CloneRefusal::kNoRoomForGptBackup : CloneRefusal::kNoPlan;
  }
  return check;
}

bool CanClone(const clPartitionEntryList& source, std::uint32_t destinationBytesPerSector,
              std::uint64_t destinationSectors) {
  return CheckClone(source, destinationBytesPerSector, destinationSectors).refusal == CloneRefusal::kNone;
}

bool CanClone(const clPartitionEntryList& source, clSectorDisk& destination) {
  return CanClone(source, destination.GetSectorSize(), destination.GetSectorCount());
}

// Does not repeat CheckClone's tests. The signature goes into the MBR in both styles, while
// previousDiskGuid matters only for GPT.
bool WriteDiskLayout(clSectorDisk& destination, const DiskLayout& planned, std::uint32_t signature,
                     const std::optional<DiskGuid>& previousDiskGuid) {
  switch (planned.partitionStyle) {
    case kStyleNone:
      return true;
    case kStyleMbr:
      // The size must match the entry count exactly, since only a pointer and the count are passed
      // on.
      if (planned.entryCount == 0 || planned.table.size() != std::size_t{planned.entryCount} * mbr::kEntryBytes)
        return false;
      return destination.WriteDriveLayout(signature, planned.table.data(), planned.entryCount, planned.bytesPerSector);
    case kStyleGpt: {
      const std::uint32_t bytesPerSector = destination.GetSectorSize();
      if (bytesPerSector != planned.bytesPerSector) return false;
      std::vector<std::uint8_t> table;
      try {
        // The plan is const and still sized for the source disk, so the rebuild works on a copy.
        table = planned.table;
      } catch (const std::bad_alloc&) {
        return false;
      }
      // Each step runs only if the one before succeeded, so the protective MBR is written last,
      // after the GPT it announces.
      return RebuildGptTable(table, bytesPerSector, destination.GetSectorCount(), previousDiskGuid) &&
             WriteGptTable(destination, table, bytesPerSector) &&
             WriteProtectiveMbr(destination, signature, bytesPerSector);
    }
    default:
      return false;
  }
}
