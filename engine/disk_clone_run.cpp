#include "engine/disk_clone_run.h"

#include <algorithm>
#include <new>
#include <optional>

#include "disk/mbr_layout.h"
#include "engine/boot/boot_area.h"
#include "engine/plan/clone_plan.h"
#include "engine/copy/clone_result.h"
#include "engine/clone_strategy_factory.h"
#include "disk/gpt_table.h"
#include "engine/volume/volume_kind.h"

namespace {

// Gone in the order that keeps the strategy from outliving the process it refers to.
void Drop(clPartitionCopy& copy) {
  copy.cloneObject.reset();
  copy.process.reset();
  copy.step.reset();
}

clSectorDisk* FindDisk(clDiskLookup& disks, std::uint32_t number) {
  if (number == kNoDiskNumber || number > 0x7FFFFFFFu) return nullptr;
  return disks.FindDiskByNumber(static_cast<std::int32_t>(number));
}

}  // namespace

std::uint32_t CopyProtectiveMbr(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk,
                                std::uint32_t bytesPerSector) {
  if (bytesPerSector < mbr::kRecordBytes) return kMsgReadFailed;
  std::vector<std::uint8_t> sector;
  try {
    sector.assign(bytesPerSector, 0);
  } catch (const std::bad_alloc&) {
    return kMsgAllocFailed;
  }
  if (!sourceDisk.Read(0, sector.data(), 1)) return kMsgReadFailed;
  std::fill_n(sector.begin() + mbr::kFirstEntry, mbr::kTableBytes, std::uint8_t{0});
  if (!destinationDisk.Write(0, sector.data(), 1)) return kMsgWriteFailed;
  return 0;
}

clDiskCloneRun::clDiskCloneRun(clDiskLookup& disks, clPartitionEntryList& source, clPartitionEntryList& destination)
    : disks_(disks), source_(source), destination_(destination) {}

clDiskCloneRun::~clDiskCloneRun() { ReleasePartitionCopies(); }

const clPartitionCopy* clDiskCloneRun::CopyAt(std::size_t index) const {
  if (index >= copies_.size() || !copies_[index].step) return nullptr;
  return &copies_[index];
}

void clDiskCloneRun::ShowProgress(PartitionEntry& entry, bool shown) {
  if (progressDisplay != nullptr) progressDisplay(progressDisplayContext, entry, shown);
}

std::uint32_t clDiskCloneRun::RunDiskClone(clStep* overallStep, const bool* cancelRequested) {
  ReleasePartitionCopies();
  rawFallbacks.clear();
  bootTrackBadSectors = false;
  dockFallbackBytes = 0;
  overallStep_ = overallStep;
  cancelRequested_ = cancelRequested;
  clSectorDisk* sourceDisk = FindDisk(disks_, source_.layout.diskNumber);
  clSectorDisk* destinationDisk = FindDisk(disks_, destination_.layout.diskNumber);
  // One disk as both ends would overwrite the source.
  if (sourceDisk == nullptr || destinationDisk == nullptr || sourceDisk == destinationDisk) return kMsgInitFailed;

  const std::uint32_t signature = ReadDiskSignature(*destinationDisk);
  std::optional<DiskGuid> destinationGuid;
  if (source_.layout.partitionStyle == kStyleGpt) {
    DiskGuid guid{};
    if (ReadGptDiskGuid(*destinationDisk, guid)) destinationGuid = guid;
  }

  std::uint32_t result = 0;
  // A destination that keeps its old table while new data arrives would let the system
  // mount half-copied volumes, so a refused clear stops the run before anything is written.
  if (!destinationDisk->ClearDriveLayout(signature)) result = kMsgWriteFailed;
  PumpMessages(idleWait);

  if (result == 0) {
    result = PreparePartitionCopies(*sourceDisk, *destinationDisk);
    if (result == 0) {
      PumpMessages(idleWait);
      if (Cancelled()) result = kMsgCancel;
    }
  }
  if (result == 0) {
    StartStep(overallStep_);
    result = RunPartitionCopies();
  }

  bool firstSectorsFailed = false;
  if (result == 0) {
    switch (source_.layout.partitionStyle) {
      case kStyleNone:
        if (!destinationDisk->FillSectors(0, 1, 0)) result = kMsgWriteFailed;
        break;
      case kStyleMbr:
        result = CopyBootArea(*sourceDisk, *destinationDisk, source_.layout.bytesPerSector, &bootTrackBadSectors);
        break;
      case kStyleGpt:
        result = CopyProtectiveMbr(*sourceDisk, *destinationDisk, source_.layout.bytesPerSector);
        break;
      default:
        break;
    }
    firstSectorsFailed = result != 0;
  }

  if (!firstSectorsFailed && (result == 0 || result == kMsgCancel || result == kMsgReadFailed)) {
    // A table that did not arrive leaves the copied partitions unreachable: never success.
    if (!WriteDiskLayout(*destinationDisk, destination_.layout, signature, destinationGuid) && result == 0) {
      result = kMsgWriteFailed;
    }
  }

  PumpMessages(idleWait);
  destinationDisk->CloseDevice();
  sourceDisk->CloseDevice();
  return result;
}

std::uint32_t clDiskCloneRun::PreparePartitionCopies(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk) {
  if (copies_.size() != destination_.entries.size()) {
    ReleasePartitionCopies();
    try {
      copies_.resize(destination_.entries.size());
    } catch (const std::bad_alloc&) {
      return kMsgAllocFailed;
    }
  }
  for (std::size_t i = 0; i < source_.entries.size(); ++i) {
    const std::uint32_t result = PreparePartitionCopy(sourceDisk, destinationDisk, *source_.entries[i], i);
    if (result != 0) return result;
  }
  return 0;
}

std::uint32_t clDiskCloneRun::PreparePartitionCopy(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk,
                                                   PartitionEntry& sourceEntry, std::size_t index) {
  // A partition without a boot signature still holds data (ext4, swap, LVM ...): only
  // unused areas are left out, everything else is at least copied raw.
  if (sourceEntry.entryKind != EntryKind::Partition) return 0;
  if (index >= destination_.entries.size() || index >= copies_.size()) return kMsgWriteFailed;
  PartitionEntry& destinationEntry = *destination_.entries[index];
  if (destinationEntry.entryKind != sourceEntry.entryKind ||
      destinationEntry.partitionIndex != sourceEntry.partitionIndex) {
    return kMsgWriteFailed;
  }

  clPartitionCopy& copy = copies_[index];
  Drop(copy);
  try {
    copy.step = std::make_unique<clDriveCopyStep>();
    copy.process = std::make_unique<clKestovarProcess>();
    copy.process->source = std::make_unique<clCloneDiskDriveRead>();
    copy.process->destination = std::make_unique<clFixedDiskDriveWrite>();
  } catch (const std::bad_alloc&) {
    Drop(copy);
    return kMsgAllocFailed;
  }
  copy.step->parent = overallStep_;
  copy.step->changeCallback = partitionProgress;
  copy.step->changeContext = partitionProgressContext;

  clKestovarProcess& process = *copy.process;
  process.step = copy.step.get();
  process.directCopier = directCopier;
  clCloneDiskDriveRead& reader = *process.source;
  reader.Bind(&sourceDisk, sourceEntry.start, sourceEntry.length);
  reader.BindSourceEntry(&sourceEntry);
  reader.idleWait = idleWait;
  sourceEntry.badSectors = false;
  sourceEntry.Repaint();
  if (addExclusions != nullptr) addExclusions(process);
  process.destination->Bind(&destinationDisk, destinationEntry.start, destinationEntry.length);

  std::uint8_t kind = FS_NONE;
  if (reader.Open() || reader.OpenBackupBootSector()) {
    kind = reader.fsKind;
  } else {
    // An unreadable first sector arrives as zeros like any other unreadable sector; the
    // raw copy marks the entry when it meets it again.
    if (reader.bootSector.size() != reader.geometry.bytesPerSector || reader.bootSector.empty()) {
      Drop(copy);
      return kMsgAllocFailed;
    }
    std::fill(reader.bootSector.begin(), reader.bootSector.end(), std::uint8_t{0});
    reader.fsKind = FS_NONE;
  }
  copy.cloneObject = MakeCloneStrategy(kind, &process);
  if (!copy.cloneObject) {
    Drop(copy);
    return kMsgAllocFailed;
  }

  std::uint32_t code = copy.cloneObject->Prepare();
  if (code != CLONE_OK) code = FallBackToRaw(copy, index, code);
  if (code != CLONE_OK) return MapCloneResult(code);
  ShowProgress(destinationEntry, true);
  return 0;
}

std::uint32_t clDiskCloneRun::RunPartitionCopies() {
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    clPartitionCopy& copy = copies_[i];
    if (copy.cloneObject) {
      std::uint32_t code = copy.cloneObject->Run();
      if (code != CLONE_OK && FallBackToRaw(copy, i, code) == CLONE_OK) code = copy.cloneObject->Run();
      if (copy.process) dockFallbackBytes += copy.process->hostFallbackBytes;
      if (code != CLONE_OK) return MapCloneResult(code);
      FinishStep(copy.step.get());
    }
    PumpMessages(idleWait);
    if (Cancelled()) return kMsgCancel;
  }
  return 0;
}

std::uint32_t clDiskCloneRun::FallBackToRaw(clPartitionCopy& copy, std::size_t index, std::uint32_t failure) {
  // Cancellation, a full destination or no memory would stop a raw copy just the same.
  if (failure != CLONE_READ_ERROR && failure != CLONE_FORMAT_ERROR && failure != CLONE_BAD_ARGUMENT) return failure;
  if (!copy.cloneObject || !copy.process || !copy.cloneObject->CanFallBackToRaw()) return failure;
  clCloneDiskDriveRead& reader = *copy.process->source;
  try {
    rawFallbacks.push_back({index, reader.fsKind, failure, reader.unreadableReads != 0,
                            copy.cloneObject->unlistedFile});
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  copy.cloneObject = MakeCloneStrategy(FS_NONE, copy.process.get());
  if (!copy.cloneObject) return CLONE_NO_MEMORY;
  // The destination no longer holds the volume the source has: the user must hear of it.
  reader.OnBadSector();
  return copy.cloneObject->Prepare();
}

void clDiskCloneRun::ReleasePartitionCopies() {
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    clPartitionCopy& copy = copies_[i];
    if (i < destination_.entries.size() && copy.step) ShowProgress(*destination_.entries[i], false);
    Drop(copy);
  }
  copies_.clear();
}
