#include "engine/fit_setup.h"

#include <algorithm>
#include <new>

#include "base/arith.h"
#include "engine/copy/discarding_disk.h"
#include "engine/disk_clone_run.h"
#include "engine/fat/fat_size_range.h"
#include "engine/volume/volume_kind.h"

namespace {

constexpr std::uint64_t kMaxNtfsClusters = 0xFFFFFFFFu;

// The measuring run never looks a disk up by number; it is handed both.
class clNoDisks : public clDiskLookup {
public:
  clSectorDisk* FindDiskByNumber(std::int32_t) override { return nullptr; }
};

std::uint32_t FatBits(std::uint8_t kind) {
  switch (kind) {
    case FS_FAT12: return 12;
    case FS_FAT16: return 16;
    case FS_FAT32: return 32;
    default: return 0;
  }
}

// What one prepared rebuild allows its partition; resized stays false when it cannot tell.
FitPartition Measure(const clPartitionCopy& copy, const PartitionEntry& entry) {
  FitPartition fit;
  fit.partitionIndex = entry.partitionIndex;
  // A volume counting in larger sectors than its disk keeps its size: its partition's
  // start and length must stay multiples of its own sector.
  if (copy.rebuiltKind == FS_NONE || copy.sourceScaled || !copy.process || !copy.process->source || !copy.step)
    return fit;
  const VolumeGeometry& s = copy.process->source->geometry;
  if (s.bytesPerSector == 0 || s.clusterBytes < s.bytesPerSector) return fit;
  const std::uint64_t clusterSectors = s.clusterBytes / s.bytesPerSector;
  // What the rebuild writes is the used data with its metadata, in the source's
  // clusters; the last cluster's rounding and the backup boot sector come on top.
  const std::uint64_t need = CeilDiv64(copy.step->writeTotal, s.bytesPerSector) + clusterSectors + 1;
  if (const std::uint32_t bits = FatBits(copy.rebuiltKind); bits != 0) {
    VolumeGeometry plan;
    plan.bytesPerSector = s.bytesPerSector;
    plan.reservedSectors = s.reservedSectors;
    plan.clusterBytes = s.clusterBytes;
    plan.rootDirBytes = bits == 32 ? 0 : s.rootDirBytes;
    plan.totalSectors = entry.length;
    FatSizeRange range;
    if (!FatPlanSizeRange(bits, plan, range)) return fit;
    fit.minSectors = std::max(range.minSectors, need);
    fit.maxSectors = range.maxSectors;
  } else if (copy.rebuiltKind == FS_NTFS) {
    fit.minSectors = need;
    // One sector past the volume keeps the backup boot sector.
    fit.maxSectors = kMaxNtfsClusters * clusterSectors + 1;
  } else {
    return fit;
  }
  fit.resized = fit.minSectors <= fit.maxSectors;
  return fit;
}

}  // namespace

FitSetup SetUpFitClone(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk, clPartitionEntryList& source,
                       clPartitionEntryList& planned, void (*addExclusions)(clKestovarProcess& process)) {
  FitSetup out;
  CloneSetup& setup = out.setup;
  if (!source.Load(ReadDiskLayout(sourceDisk))) return out;
  source.IdentifyAll(sourceDisk);
  const std::uint32_t bytesPerSector = destinationDisk.GetSectorSize();
  const std::uint64_t destinationSectors = destinationDisk.GetSectorCount();
  // Every reason to refuse but the size: on its own disk's size the source always fits.
  setup.check = CheckClone(source, bytesPerSector, std::max(destinationSectors, source.layout.totalSectors));
  setup.check.destinationSectors = destinationSectors;
  setup.status = CloneSetupStatus::kRefused;
  if (setup.check.refusal != CloneRefusal::kNone) return out;

  try {
    // Every rebuild prepared as the run prepares it, onto a disk like the source's that
    // keeps nothing: what the preparation counts to write is what the volume needs.
    clPartitionEntryList own;
    own.layout.diskNumber = static_cast<std::uint32_t>(destinationDisk.DiskNumber());
    own.layout.bytesPerSector = source.layout.bytesPerSector;
    own.layout.totalSectors = source.layout.totalSectors;
    if (LoadPlan(own, source)) {
      clNoDisks none;
      clDiscardingDisk keepsNothing(sourceDisk);
      clDiskCloneRun run(none, source, own);
      run.addExclusions = addExclusions;
      if (run.PreparePartitionCopies(sourceDisk, keepsNothing) == 0) {
        for (std::size_t i = 0; i < own.entries.size(); ++i) {
          const clPartitionCopy* copy = run.CopyAt(i);
          if (copy != nullptr) out.partitions.push_back(Measure(*copy, *own.entries[i]));
        }
      }
      run.ReleasePartitionCopies();
    }
    sourceDisk.CloseDevice();

    out.fit = PlanFitLayout(source.layout, out.partitions, destinationSectors);
    if (out.fit.refusal != FitRefusal::kNone) return out;
    DiskLayout layout = out.fit.layout;
    layout.diskNumber = static_cast<std::uint32_t>(destinationDisk.DiskNumber());
    layout.bytesPerSector = bytesPerSector;
    layout.totalSectors = destinationSectors;
    if (!LoadPlannedLayout(planned, source, std::move(layout))) {
      setup.check.refusal = CloneRefusal::kPlanNotMade;
      return out;
    }
  } catch (const std::bad_alloc&) {
    setup.status = CloneSetupStatus::kNoMemory;
    return out;
  }
  setup.status = CloneSetupStatus::kPlanned;
  return out;
}
