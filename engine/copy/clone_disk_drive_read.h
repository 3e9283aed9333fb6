#pragma once
// The source channel of a clone: waits for the system to finish with a mounted FAT
// volume before reading its FAT, and never fails a data read for unreadable sectors.
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "engine/copy/disk_drive_read.h"
#include "engine/copy/idle_wait.h"
#include "engine/copy/read_loss.h"
#include "engine/plan/partition_entry.h"

inline constexpr std::uint32_t kCleanWaitPolls = 100;
inline constexpr std::uint32_t kCleanWaitPollMs = 100;
inline constexpr std::uint64_t kNoUnreadableSector = std::numeric_limits<std::uint64_t>::max();

class clCustomCloneDiskDriveRead : public clDiskDriveRead {
public:
  clCustomCloneDiskDriveRead() = default;

  bool ReadFat(std::span<std::uint8_t> buffer) override;
  // Unreadable sectors arrive as zeros; fails only on a bad request or a vanished disk.
  bool ReadData(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override;
  // ReadData without its tolerance: false for any refused request, counted nowhere.
  bool ReadQuiet(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count);
  // Counts the refusals of a present disk, so a strategy that fails after one can be told
  // from one that met a corrupt structure.
  bool ReadRaw(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override;
  virtual void OnBadSector() {}
  // For a first sector that cannot be read: the NTFS boot sector's copy in the partition's
  // last sector, taken as the volume's boot sector when it is one. false leaves the
  // channel as the failed Open did.
  bool OpenBackupBootSector();

  bool waitClean = true;
  clIdleWait* idleWait = nullptr;  // not owned; null = the system's
  // Reads the disk refused since the channel was bound, the tolerant ones among them.
  std::uint32_t unreadableReads = 0;
  // The disk's LBA of the last sector it refused, kNoUnreadableSector before one: what a
  // failure after it comes from, for the user.
  std::uint64_t lastUnreadableSector = kNoUnreadableSector;
  clReadLossObserver* lossObserver = nullptr;  // not owned; null when no one asks
  std::uint32_t lossPartition = 0;             // the source entry's partitionIndex
  // While set, the partition sectors a tolerant read could not read go here instead of to
  // the observer: a caller that read for several owners at once names them itself.
  std::vector<std::uint64_t>* lossCapture = nullptr;

  // Tells the observer of count unreadable sectors from partition sector `sector`.
  void ReportLoss(std::uint64_t sector, std::uint32_t count, const clReadOwner& owner, std::u16string_view path);
  // The walk learnt the path of an MFT record.
  void NameRecord(std::uint64_t record, std::u16string_view path);

protected:
  void WaitForCleanVolume();
  // The FAT one sector at a time, each sector the first FAT cannot give from the second.
  bool ReadFatBySector(std::span<std::uint8_t> buffer);
  // An unreadable sector, told to the capture or to the observer under its owner.
  void NoteUnreadable(std::uint64_t sector);
  // Where a sector lies names its owner for the volume's fixed structures and the MFT,
  // whatever the read was for; elsewhere the strategy's current owner. path is set for an
  // owner with one.
  clReadOwner OwnerOf(std::uint64_t sector, std::u16string_view& path) const;
};

class clCloneDiskDriveRead : public clCustomCloneDiskDriveRead {
public:
  clCloneDiskDriveRead() = default;

  void OnBadSector() override;
  // Takes the entry's drive letter; only a mounted volume can be dirty, so only then wait.
  void BindSourceEntry(PartitionEntry* entry);

  PartitionEntry* sourceEntry = nullptr;  // not owned
};
