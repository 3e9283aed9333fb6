#include "engine/disk_clone_run.h"

#include <algorithm>
#include <bit>
#include <new>
#include <optional>

#include "base/byte_order.h"
#include "base/utf8_text.h"
#include "disk/mbr_layout.h"
#include "engine/boot/boot_area.h"
#include "engine/plan/clone_plan.h"
#include "engine/plan/disk_identity.h"
#include "engine/plan/layout_fault.h"
#include "engine/copy/clone_result.h"
#include "engine/clone_strategy_factory.h"
#include "disk/gpt_table.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/volume/volume_kind.h"

namespace {

// Gone in the order that keeps the strategy from outliving the process it refers to.
void Drop(clPartitionCopy& copy) {
  copy.cloneObject.reset();
  copy.process.reset();
  copy.step.reset();
  copy.held.reset();
  copy.destinationDisk = nullptr;
  copy.sourceScaled.reset();
  copy.destinationScaled.reset();
  copy.rebuiltKind = FS_NONE;
}

bool IsRebuilt(std::uint8_t kind) { return IsRebuiltKind(kind); }

std::string PartitionName(const PartitionEntry& entry, std::uint8_t kind) {
  return "partition " + std::to_string(entry.partitionIndex + 1) + " (" + Utf16ToUtf8(KindName(kind)) + ")";
}

// Where the partition of `entry` is in `list`: at `index` when the two lists run side by
// side (a plan that keeps the source's table), else found by its partition index (a
// fitted layout has other unused areas). `index` when it is nowhere.
std::size_t PairedIndex(const clPartitionEntryList& list, const PartitionEntry& entry, std::size_t index) {
  const auto pairs = [&](std::size_t i) {
    return list.entries[i]->entryKind == EntryKind::Partition && list.entries[i]->partitionIndex == entry.partitionIndex;
  };
  if (entry.entryKind != EntryKind::Partition || (index < list.entries.size() && pairs(index))) return index;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    if (pairs(i)) return i;
  }
  return index;
}

clSectorDisk* FindDisk(clDiskLookup& disks, std::uint32_t number) {
  // FindDiskByNumber takes a signed number, so anything above 0x7FFFFFFF would turn negative in
  // the cast.
  if (number == kNoDiskNumber || number > 0x7FFFFFFFu) return nullptr;
  return disks.FindDiskByNumber(static_cast<std::int32_t>(number));
}

}  // namespace

// Copies sector 0 with its partition table zeroed and the remaining bytes kept. The buffer is a
// full sector, since the disk reads and writes whole sectors even when they are larger than the
// record. RunDiskClone calls WriteDiskLayout after this, so the table area stays empty only in
// between.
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

// Releasing reads the destination entries and may call progressDisplay, so both must outlive the
// run.
clDiskCloneRun::~clDiskCloneRun() { ReleasePartitionCopies(); }

const clPartitionCopy* clDiskCloneRun::CopyAt(std::size_t index) const {
  // Slots of entries that were not partitions have no step and are reported as null.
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

  const DiskIdentity identity =
      diskIdentity ? *diskIdentity
                   : ChooseDiskIdentity(*sourceDisk, *destinationDisk, source_.layout.partitionStyle, false);
  const std::uint32_t signature = identity.signature;
  const std::optional<DiskGuid>& destinationGuid = identity.guid;

  notes_.clear();
  destinationWritten_ = false;
  // Every partition is prepared, its structures walked, before anything is written: a
  // source that cannot be copied is refused with the destination as it was.
  std::uint32_t result = 0;
  if (std::string fault = FindLayoutFault(source_, sourceDisk->GetSectorCount()); !fault.empty()) {
    Note("the source's partition table cannot be copied: " + fault);
    result = kMsgInitFailed;
  }
  if (result == 0) result = PreparePartitionCopies(*sourceDisk, *destinationDisk);
  PumpMessages(idleWait);
  if (result == 0 && Cancelled()) result = kMsgCancel;
  // The system refuses raw writes into a mounted volume of the destination, and would go
  // on using it under the copy: every one is locked and dismounted before anything is
  // written, so a volume in use refuses the run with the destination as it was.
  if (result == 0 && !HoldDestinationVolumes(*destinationDisk)) result = kMsgWriteFailed;
  if (result != 0) {
    ReleasePartitionCopies();
    destinationDisk->ReleaseVolumes();
    destinationDisk->CloseDevice();
    sourceDisk->CloseDevice();
    return result;
  }

  destinationWritten_ = true;
  // A destination that keeps its old table while new data arrives would let the system
  // mount half-copied volumes, so a refused clear stops the run before any data is written;
  // the emptied table is flushed first, or a disk's cache could put new data down before it.
  if (!destinationDisk->ClearDriveLayout(signature) || !destinationDisk->Flush()) result = kMsgWriteFailed;
  // The new table makes the system mount what it finds again, and a volume may have come
  // in the meantime.
  if (result == 0 && !HoldDestinationVolumes(*destinationDisk)) result = kMsgWriteFailed;
  PumpMessages(idleWait);
  if (result == 0) result = ReleaseHeldDestinations();
  if (result == 0) {
    StartStep(overallStep_);
    result = RunPartitionCopies(*sourceDisk, *destinationDisk);
  }

  // The data is on the medium before the boot area and the table point at it, and the
  // table before success is reported: a write the disk fails at write-back (a pulled disk,
  // a full file system under an image) is the write error, and a crash cannot leave a
  // table over data that never arrived.
  const bool tableDue = result == 0 || result == kMsgCancel || result == kMsgReadFailed;
  if (tableDue && !destinationDisk->Flush()) result = kMsgWriteFailed;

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
    if (!WriteDiskLayout(*destinationDisk, destination_.layout, signature, destinationGuid)) {
      if (result == 0) result = kMsgWriteFailed;
    } else if (!destinationDisk->Flush()) {
      result = kMsgWriteFailed;
    }
  }

  PumpMessages(idleWait);
  destinationDisk->ReleaseVolumes();
  destinationDisk->CloseDevice();
  sourceDisk->CloseDevice();
  return result;
}

bool clDiskCloneRun::HoldDestinationVolumes(clSectorDisk& destinationDisk) {
  std::string refused;
  if (destinationDisk.DismountVolumes(refused)) return true;
  Note("the destination's volume " + (refused.empty() ? std::string("?") : refused) +
       " is in use: it cannot be locked and dismounted for the copy");
  return false;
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
    const std::size_t index = PairedIndex(destination_, *source_.entries[i], i);
    const std::uint32_t result = PreparePartitionCopy(sourceDisk, destinationDisk, *source_.entries[i], index);
    if (result != 0) return result;
  }
  return 0;
}

void clDiskCloneRun::Note(std::string text) {
  try {
    notes_.push_back(std::move(text));
  } catch (const std::bad_alloc&) {
  }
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
  std::uint8_t kind = FS_NONE;
  std::string fault;
  std::uint32_t code = BuildCopy(copy, sourceDisk, destinationDisk, sourceEntry, destinationEntry, false, kind, fault);
  const std::size_t notesBefore = notes_.size();
  if (code != CLONE_OK) code = FallBackToRaw(sourceDisk, destinationDisk, index, kind, code, fault);
  if (code != CLONE_OK) {
    if (code != CLONE_CANCELLED && notes_.size() == notesBefore) {
      Note(PartitionName(sourceEntry, kind) + ": cannot be prepared");
    }
    return MapCloneResult(code);
  }
  ShowProgress(destinationEntry, true);
  return 0;
}

std::uint32_t clDiskCloneRun::BuildCopy(clPartitionCopy& copy, clSectorDisk& sourceDisk,
                                        clSectorDisk& destinationDisk, PartitionEntry& sourceEntry,
                                        PartitionEntry& destinationEntry, bool raw, std::uint8_t& kind,
                                        std::string& fault) {
  Drop(copy);
  try {
    copy.step = std::make_unique<clDriveCopyStep>();
    copy.process = std::make_unique<clKestovarProcess>();
    copy.process->source = std::make_unique<clCloneDiskDriveRead>();
    copy.process->destination = std::make_unique<clFixedDiskDriveWrite>();
  } catch (const std::bad_alloc&) {
    Drop(copy);
    return CLONE_NO_MEMORY;
  }
  copy.step->parent = overallStep_;
  copy.step->changeCallback = partitionProgress;
  copy.step->changeContext = partitionProgressContext;

  clKestovarProcess& process = *copy.process;
  process.step = copy.step.get();
  process.metaBudget = &metaBudget;
  process.directCopier = directCopier;
  clCloneDiskDriveRead& reader = *process.source;
  clFixedDiskDriveWrite& writer = *process.destination;
  reader.Bind(&sourceDisk, sourceEntry.start, sourceEntry.length);
  reader.BindSourceEntry(&sourceEntry);
  reader.idleWait = idleWait;
  reader.lossObserver = readLossObserver;
  sourceEntry.badSectors = false;
  sourceEntry.Repaint();
  if (addExclusions != nullptr) addExclusions(process);
  writer.Bind(&destinationDisk, destinationEntry.start, destinationEntry.length);

  kind = FS_NONE;
  if (reader.Open() || reader.OpenBackupBootSector()) {
    kind = reader.fsKind;
  } else {
    // An unreadable first sector arrives as zeros like any other unreadable sector; the
    // raw copy marks the entry when it meets it again.
    if (reader.bootSector.size() != reader.geometry.bytesPerSector || reader.bootSector.empty()) {
      Drop(copy);
      return CLONE_NO_MEMORY;
    }
    std::fill(reader.bootSector.begin(), reader.bootSector.end(), std::uint8_t{0});
    reader.fsKind = FS_NONE;
  }

  if (!raw && IsRebuilt(kind)) {
    // A volume formatted where sectors are larger (a 4K enclosure) is rebuilt in its own
    // sectors when they are whole multiples of the disk's and the partition starts on one.
    const std::uint32_t own = le16(reader.bootSector, bootsec::kBytesPerSector);
    const std::uint32_t disk = reader.geometry.bytesPerSector;
    if (own != disk) {
      const std::uint32_t scale = disk != 0 && own > disk && own % disk == 0 ? own / disk : 0;
      if (scale == 0 || !std::has_single_bit(own) || own > kMaxLayoutSectorSize) {
        fault = "the volume counts in " + std::to_string(own) + "-byte sectors, which the disk's " +
                std::to_string(disk) + "-byte sectors do not divide";
        return CLONE_FORMAT_ERROR;
      }
      if (sourceEntry.start % scale != 0 || destinationEntry.start % scale != 0) {
        fault = "the volume counts in " + std::to_string(own) + "-byte sectors, but the partition does not start "
                "on one";
        return CLONE_FORMAT_ERROR;
      }
      try {
        copy.sourceScaled = std::make_unique<clScaledSectorDisk>(sourceDisk, scale);
        copy.destinationScaled = std::make_unique<clScaledSectorDisk>(destinationDisk, scale);
      } catch (const std::bad_alloc&) {
        Drop(copy);
        return CLONE_NO_MEMORY;
      }
      reader.Bind(copy.sourceScaled.get(), sourceEntry.start / scale, sourceEntry.length / scale);
      writer.Bind(copy.destinationScaled.get(), destinationEntry.start / scale, destinationEntry.length / scale);
      if (!reader.Open() || !IsRebuilt(reader.fsKind)) {
        fault = "its first " + std::to_string(own) + "-byte sector cannot be read";
        return CLONE_READ_ERROR;
      }
      kind = reader.fsKind;
    }
  }

  // Nothing reaches the destination until every partition is prepared.
  try {
    copy.held = std::make_unique<clDiscardingDisk>(*writer.disk);
  } catch (const std::bad_alloc&) {
    Drop(copy);
    return CLONE_NO_MEMORY;
  }
  copy.destinationDisk = writer.disk;
  writer.disk = copy.held.get();

  const std::uint8_t strategyKind = raw ? std::uint8_t{FS_UNKNOWN} : kind;
  copy.cloneObject = MakeCloneStrategy(strategyKind, &process);
  if (!copy.cloneObject) {
    Drop(copy);
    return CLONE_NO_MEMORY;
  }
  copy.rebuiltKind = IsRebuilt(strategyKind) ? strategyKind : std::uint8_t{FS_NONE};
  const std::uint32_t prepared = copy.cloneObject->Prepare();
  // Said only of a rebuild that will happen; one that fails gives way to a raw copy.
  if (prepared == CLONE_OK && copy.sourceScaled) {
    Note(PartitionName(sourceEntry, kind) + ": the volume counts in " +
         std::to_string(copy.sourceScaled->GetSectorSize()) + "-byte sectors on a disk of " +
         std::to_string(sourceDisk.GetSectorSize()) + "-byte ones; rebuilt in its own sectors");
  }
  return prepared;
}

std::uint32_t clDiskCloneRun::ReleaseHeldDestinations() {
  for (clPartitionCopy& copy : copies_) {
    if (!ReleaseHeldDestination(copy)) return kMsgWriteFailed;
  }
  return 0;
}

bool clDiskCloneRun::ReleaseHeldDestination(clPartitionCopy& copy) {
  if (!copy.cloneObject || !copy.process || !copy.process->destination || copy.destinationDisk == nullptr) return true;
  clFixedDiskDriveWrite& writer = *copy.process->destination;
  writer.disk = copy.destinationDisk;
  copy.held.reset();
  // The copy only becomes a recognisable volume once its first sector is written last.
  return writer.InvalidateBootSector();
}

std::uint32_t clDiskCloneRun::RunPartitionCopies(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk) {
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    clPartitionCopy& copy = copies_[i];
    if (copy.cloneObject) {
      std::uint32_t code = copy.cloneObject->Run();
      if (copy.process) dockFallbackBytes += copy.process->hostFallbackBytes;
      if (code != CLONE_OK) {
        code = FallBackToRaw(sourceDisk, destinationDisk, i, copy.rebuiltKind, code, {});
        if (code == CLONE_OK) {
          code = copy.cloneObject->Run();
          if (copy.process) dockFallbackBytes += copy.process->hostFallbackBytes;
        }
      }
      if (code != CLONE_OK) return MapCloneResult(code);
      FinishStep(copy.step.get());
    }
    PumpMessages(idleWait);
    if (Cancelled()) return kMsgCancel;
  }
  return 0;
}

std::string clDiskCloneRun::FallbackReason(const clPartitionCopy& copy, const std::string& fault, bool& warns) {
  warns = false;
  try {
    if (copy.cloneObject && !copy.cloneObject->unlistedFile.empty()) {
      warns = true;
      return "the file " + Utf16ToUtf8(copy.cloneObject->unlistedFile) + " is in use but no folder lists it";
    }
    if (copy.process && copy.process->source && copy.process->source->unreadableReads != 0) {
      // What the rebuild then found wrong is only the sector's absence seen from inside.
      warns = true;
      const std::uint64_t lba = copy.process->source->lastUnreadableSector;
      if (lba == kNoUnreadableSector) return "its file-system structures cannot be read";
      const std::uint64_t scale = copy.sourceScaled ? copy.sourceScaled->scale() : 1;
      return "its file-system structures cannot be read at sector " + std::to_string(lba * scale);
    }
    if (!fault.empty()) return fault;
    if (copy.process) return copy.process->structureFault;
  } catch (const std::bad_alloc&) {
  }
  return {};
}

std::uint32_t clDiskCloneRun::FallBackToRaw(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk,
                                            std::size_t index, std::uint8_t kind, std::uint32_t failure,
                                            const std::string& fault) {
  if (index >= copies_.size() || index >= destination_.entries.size()) {
    return failure;
  }
  clPartitionCopy& copy = copies_[index];
  PartitionEntry& destinationEntry = *destination_.entries[index];
  const std::size_t sourceIndex = PairedIndex(source_, destinationEntry, index);
  if (sourceIndex >= source_.entries.size()) return failure;
  PartitionEntry& sourceEntry = *source_.entries[sourceIndex];
  clRawFallback record;
  record.index = index;
  record.fsKind = kind;
  record.failure = failure;
  record.reason = FallbackReason(copy, fault, record.warns);

  bool mendable = IsRebuilt(kind);
  // A vanished disk fails every read; a sector-by-sector copy would only fail again.
  const clSectorDisk* reading = copy.process && copy.process->source ? copy.process->source->disk : nullptr;
  if (reading == nullptr || reading->IsRemoved()) mendable = false;
  // A partition planned shorter than its source (a fitted layout) cannot take all of it.
  const bool shorter = destinationEntry.length < sourceEntry.length;
  if (shorter && mendable) {
    mendable = false;
    if (record.reason.empty()) record.reason = "its rebuild does not fit the planned partition";
    record.reason += "; the planned partition is shorter than the source's, so it cannot be copied sector by sector";
  }
  switch (failure) {
    case CLONE_READ_ERROR:
    case CLONE_FORMAT_ERROR:
    case CLONE_BAD_ARGUMENT: break;
    // Before anything is written these come from the rebuild's own plan (its tables, a
    // tree that does not fit the volume), which a sector-by-sector copy does not have.
    case CLONE_NO_MEMORY:
    case CLONE_WRITE_ERROR: mendable = mendable && !destinationWritten_; break;
    // Cancelled, or a destination that refused a write: a raw copy would stop the same.
    default: mendable = false; break;
  }
  // A file system whose structure cannot be trusted, or whose rebuild would lose what it
  // holds, is copied sector by sector: that keeps everything, the damage included, for the
  // system's own checker to mend.
  if (!mendable) {
    // A refusal, or a failure the source's state explains, names the partition and why.
    const bool sourceFault =
        failure == CLONE_READ_ERROR || failure == CLONE_FORMAT_ERROR || failure == CLONE_BAD_ARGUMENT;
    if (failure != CLONE_CANCELLED && (sourceFault || !destinationWritten_) && !record.reason.empty()) {
      Note(PartitionName(sourceEntry, kind) + ": " + record.reason);
    }
    return failure;
  }
  if (record.reason.empty()) record.reason = "its structure is inconsistent";

  std::uint8_t rawKind = FS_NONE;
  std::string rawFault;
  std::uint32_t code = BuildCopy(copy, sourceDisk, destinationDisk, sourceEntry, destinationEntry, true, rawKind,
                                 rawFault);
  if (code == CLONE_OK && destinationWritten_ && !ReleaseHeldDestination(copy)) code = CLONE_WRITE_ERROR;
  if (code != CLONE_OK) {
    if (code != CLONE_CANCELLED) {
      Note(PartitionName(sourceEntry, kind) + ": " + record.reason + "; nor can it be copied sector by sector");
    }
    return code;
  }
  try {
    rawFallbacks.push_back(std::move(record));
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  if (readLossObserver != nullptr) readLossObserver->OnFallback(sourceEntry.partitionIndex, rawFallbacks.back().reason);
  // BuildCopy cleared the entry's mark; what was at stake must still reach the user.
  if (rawFallbacks.back().warns) copy.process->source->OnBadSector();
  if (destinationWritten_) ShowProgress(destinationEntry, true);
  return CLONE_OK;
}

void clDiskCloneRun::ReleasePartitionCopies() {
  for (std::size_t i = 0; i < copies_.size(); ++i) {
    clPartitionCopy& copy = copies_[i];
    // The display is switched off while the step still exists. The index check covers a
    // destination list that has become shorter than copies_.
    if (i < destination_.entries.size() && copy.step) ShowProgress(*destination_.entries[i], false);
    Drop(copy);
  }
  copies_.clear();
}
