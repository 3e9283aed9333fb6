#pragma once
// The run over a whole disk: one copy per source partition, prepared all first, run one
// after another, then the destination's first sectors and last its partition table.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/disk_sector.h"
#include "engine/copy/custom_drive_clone.h"
#include "engine/copy/discarding_disk.h"
#include "engine/copy/idle_wait.h"
#include "engine/copy/kestovar_process.h"
#include "engine/copy/read_loss.h"
#include "engine/plan/disk_identity.h"
#include "engine/plan/partition_entry_list.h"
#include "engine/copy/progress_step.h"
#include "engine/copy/scaled_sector_disk.h"

// What the run keeps for one destination entry while it works.
struct clPartitionCopy {
  // A volume counting in larger sectors than its disk is read through these; they go
  // after the process that uses them.
  std::unique_ptr<clScaledSectorDisk> sourceScaled, destinationScaled;
  // What the destination channel writes to until every partition is prepared.
  std::unique_ptr<clDiscardingDisk> held;
  clSectorDisk* destinationDisk = nullptr;  // what it writes to afterwards; not owned
  std::unique_ptr<clDriveCopyStep> step;
  std::unique_ptr<clKestovarProcess> process;  // owns the two channels
  std::unique_ptr<clCustomDriveClone> cloneObject;
  // The kind cloneObject rebuilds; FS_NONE for a sector-by-sector copy, which has nothing
  // to fall back to.
  std::uint8_t rebuiltKind = 0;
};

// A partition the run meant to rebuild and copied sector by sector instead.
struct clRawFallback {
  std::size_t index = 0;      // of the destination entry
  std::uint8_t fsKind = 0;    // the kind it was to be rebuilt as
  std::uint32_t failure = 0;  // the rebuild's CloneResult
  std::string reason;         // why, in the user's words: the fault, the unreadable sector or the lost file
  // The rebuild met an unreadable source sector, or would have lost a file the source
  // keeps: the run ends with the bad-sectors warning (the entry is marked). A fault in the
  // structure alone does not, as the copy keeps everything the source has, fault included.
  bool warns = false;
};

class clDiskCloneRun {
public:
  // Shows or hides a destination entry's progress, reset to 0 when shown.
  using ProgressDisplayFn = void (*)(void* context, PartitionEntry& entry, bool shown);

  // None of the references is owned; the lists must outlive the run.
  clDiskCloneRun(clDiskLookup& disks, clPartitionEntryList& source, clPartitionEntryList& destination);
  clDiskCloneRun(const clDiskCloneRun&) = delete;
  clDiskCloneRun& operator=(const clDiskCloneRun&) = delete;
  ~clDiskCloneRun();

  // The whole run; a message number, 0 on success. cancelRequested may be null.
  std::uint32_t RunDiskClone(clStep* overallStep, const bool* cancelRequested);

  std::uint32_t PreparePartitionCopies(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk);
  std::uint32_t PreparePartitionCopy(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk,
                                     PartitionEntry& sourceEntry, std::size_t index);
  std::uint32_t RunPartitionCopies(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk);
  void ReleasePartitionCopies();

  // The copy kept for destination entry index; null when it has none.
  const clPartitionCopy* CopyAt(std::size_t index) const;
  // What the last run found worth telling besides rawFallbacks: a volume rebuilt in its
  // own sector size, what made it refuse or fail. One line each, naming the partition.
  const std::vector<std::string>& Notes() const { return notes_; }
  // False while the last run has changed nothing on the destination: a failure then was
  // a refusal.
  bool DestinationWritten() const { return destinationWritten_; }

  // The caller's per-partition progress, given to every entry's step.
  clDriveCopyStep::ChangeFn partitionProgress = nullptr;
  void* partitionProgressContext = nullptr;
  ProgressDisplayFn progressDisplay = nullptr;
  void* progressDisplayContext = nullptr;
  // Adds the paths of the running system to a new process's exclusions; null adds none.
  void (*addExclusions)(clKestovarProcess& process) = nullptr;
  clIdleWait* idleWait = nullptr;          // not owned; null = the system's
  clDirectCopier* directCopier = nullptr;  // not owned: the dock; null when there is none
  // Told of every unreadable source sector read through a partition's channel and whose it
  // was, and of every rebuild given up for a sector-by-sector copy; not owned, may be null.
  clReadLossObserver* readLossObserver = nullptr;
  // What the destination is identified by; none: its own, or a new one where it has none.
  std::optional<DiskIdentity> diskIdentity;
  // Filled by RunDiskClone, in entry order; the only record of a fallback.
  std::vector<clRawFallback> rawFallbacks;
  // Boot-track sectors that could not be read and went to the destination as zeros.
  bool bootTrackBadSectors = false;
  // Bytes the dock failed to copy between its bays that the computer copied instead.
  std::uint64_t dockFallbackBytes = 0;
  // What the metadata caches of every partition's copy hold together. Declared before
  // the copies, which give their caches back to it as they go.
  clMetaBudget metaBudget;

private:
  bool Cancelled() const { return cancelRequested_ != nullptr && *cancelRequested_; }
  // The entry's copy built afresh: channels, process and strategy (raw when asked, or
  // when the volume's sectors do not fit the disk's) and its Prepare; an engine code.
  // kind is what the first sector identified; fault says why a rebuild cannot be made.
  std::uint32_t BuildCopy(clPartitionCopy& copy, clSectorDisk& sourceDisk, clSectorDisk& destinationDisk,
                          PartitionEntry& sourceEntry, PartitionEntry& destinationEntry, bool raw,
                          std::uint8_t& kind, std::string& fault);
  // Gives each prepared copy its real destination and invalidates its first sector.
  std::uint32_t ReleaseHeldDestinations();
  static bool ReleaseHeldDestination(clPartitionCopy& copy);
  void Note(std::string text);
  // DismountVolumes on the destination; false, with a note naming the volume, when one
  // cannot be held.
  bool HoldDestinationVolumes(clSectorDisk& destinationDisk);
  void ShowProgress(PartitionEntry& entry, bool shown);
  // The one place a rebuild that failed, while preparing or while running, gives way to a
  // sector-by-sector copy: decides whether that can make the failure good, records it in
  // rawFallbacks and builds the copy afresh as a raw one (its destination live when the
  // run is writing). CLONE_OK with the raw copy prepared; else the failure, or the raw
  // copy's own, with a note naming the partition when there is something to say.
  // kind is what the failed copy was to rebuild (FS_NONE: it was raw already); fault is
  // what BuildCopy found wrong, if anything.
  std::uint32_t FallBackToRaw(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk, std::size_t index,
                              std::uint8_t kind, std::uint32_t failure, const std::string& fault);
  // Why the copy's rebuild failed, in the user's words; empty when nothing is known. warns
  // says whether data was at stake (an unreadable sector, a file no folder lists).
  static std::string FallbackReason(const clPartitionCopy& copy, const std::string& fault, bool& warns);

  clDiskLookup& disks_;
  clPartitionEntryList& source_;
  clPartitionEntryList& destination_;
  clStep* overallStep_ = nullptr;
  const bool* cancelRequested_ = nullptr;
  std::vector<clPartitionCopy> copies_;  // parallel to destination_.entries
  std::vector<std::string> notes_;
  bool destinationWritten_ = false;
};

// The protective MBR of a GPT source onto the destination: the source's sector 0 with its
// partition table zeroed. A message number.
std::uint32_t CopyProtectiveMbr(clSectorDisk& sourceDisk, clSectorDisk& destinationDisk,
                                std::uint32_t bytesPerSector);
