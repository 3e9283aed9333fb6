#pragma once
// The source channel of a clone: waits for the system to finish with a mounted FAT
// volume before reading its FAT, and never fails a data read for unreadable sectors.
#include <cstdint>
#include <span>

#include "engine/copy/disk_drive_read.h"
#include "engine/copy/idle_wait.h"
#include "engine/plan/partition_entry.h"

inline constexpr std::uint32_t kCleanWaitPolls = 100;
inline constexpr std::uint32_t kCleanWaitPollMs = 100;

class clCustomCloneDiskDriveRead : public clDiskDriveRead {
public:
  clCustomCloneDiskDriveRead() = default;

  bool ReadFat(std::span<std::uint8_t> buffer) override;
  // Unreadable sectors arrive as zeros; fails only on a bad request or a vanished disk.
  bool ReadData(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override;
  virtual void OnBadSector() {}

  bool waitClean = true;
  clIdleWait* idleWait = nullptr;  // not owned; null = the system's

protected:
  void WaitForCleanVolume();
};

class clCloneDiskDriveRead : public clCustomCloneDiskDriveRead {
public:
  clCloneDiskDriveRead() = default;

  void OnBadSector() override;
  // Takes the entry's drive letter; only a mounted volume can be dirty, so only then wait.
  void BindSourceEntry(PartitionEntry* entry);

  PartitionEntry* sourceEntry = nullptr;  // not owned
};
