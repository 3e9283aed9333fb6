#include "engine/copy/clone_disk_drive_read.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/volume/boot_sector_layout.h"
#include "engine/volume/volume_kind.h"

void clCustomCloneDiskDriveRead::WaitForCleanVolume() {
  if (!waitClean || disk == nullptr) return;
  std::size_t stateAt = 0;
  switch (fsKind) {
    case FS_FAT12:
    case FS_FAT16: stateAt = bootsec::kFat1216State; break;
    case FS_FAT32: stateAt = bootsec::kFat32State; break;
    default: return;
  }
  if (!PrepareBootSector() || stateAt >= bootSector.size()) return;
  for (std::uint32_t poll = 0; poll < kCleanWaitPolls; ++poll) {
    // A cached handle could keep showing the old sector; reopen for every look.
    disk->CloseDevice();
    if (!ReadRaw(0, bootSector, 1)) return;
    if (bootSector[stateAt] == 0) return;
    PumpMessages(idleWait);
    SleepFor(idleWait, kCleanWaitPollMs);
  }
}

bool clCustomCloneDiskDriveRead::ReadFat(std::span<std::uint8_t> buffer) {
  // Without a FAT to read there is nothing to wait for, and the disk stays untouched.
  if (geometry.fat1Sector != 0 && geometry.fatBytes != 0) WaitForCleanVolume();
  if (clCustomSectorDriveRead::ReadFat(buffer)) return true;
  return ReadFatBySector(buffer);
}

bool clCustomCloneDiskDriveRead::ReadFatBySector(std::span<std::uint8_t> buffer) {
  const std::uint32_t count = geometry.SectorsIn(geometry.fatBytes);
  const std::uint32_t bps = geometry.bytesPerSector;
  if (geometry.fat1Sector == 0 || count == 0 || disk == nullptr || disk->IsRemoved()) return false;
  if (std::uint64_t{count} * bps > buffer.size()) return false;
  if (!RangeFits(geometry.fat1Sector, 0, count, geometry.totalSectors)) return false;
  if (geometry.fat2Sector != 0 && !RangeFits(geometry.fat2Sector, 0, count, geometry.totalSectors)) return false;
  // Both FATs hold the same entries: a sector lost in one is taken from the other, so
  // only a sector unreadable in both loses the chains it holds.
  bool substituted = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::span<std::uint8_t> at = buffer.subspan(std::size_t{i} * bps, bps);
    if (ReadRaw(std::uint64_t{geometry.fat1Sector} + i, at, 1)) continue;
    if (disk->IsRemoved() || geometry.fat2Sector == 0) return false;
    if (!ReadRaw(std::uint64_t{geometry.fat2Sector} + i, at, 1)) return false;
    substituted = true;
  }
  if (substituted) OnBadSector();
  return true;
}

bool clCustomCloneDiskDriveRead::ReadData(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
  if (!RangeFits(sector, geometry.dataSector, count, geometry.totalSectors)) return false;
  const std::uint64_t first = sector + geometry.dataSector;
  if (!CanTransfer(first, buffer.size(), count)) return false;
  const std::uint64_t lba = partitionStart + first;
  if (disk->Read(lba, buffer.data(), count)) return true;
  // A disk pulled from the dock fails every read: that is a read error, not a run of
  // bad sectors to be copied as zeros.
  if (disk->IsRemoved()) return false;
  ++unreadableReads;
  OnBadSector();
  const std::uint32_t bps = geometry.bytesPerSector;
  const std::uint64_t bytes = std::uint64_t{count} * bps;  // checked against the buffer above
  std::fill_n(buffer.begin(), static_cast<std::size_t>(bytes), std::uint8_t{0});
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* at = buffer.data() + static_cast<std::size_t>(std::uint64_t{i} * bps);
    if (!disk->Read(lba + i, at, 1)) {
      if (disk->IsRemoved()) return false;
      lastUnreadableSector = lba + i;
      NoteUnreadable(first + i);
      // A failed single read may have left partial data behind.
      std::fill_n(at, bps, std::uint8_t{0});
    }
  }
  return true;
}

bool clCustomCloneDiskDriveRead::ReadQuiet(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
  if (!RangeFits(sector, geometry.dataSector, count, geometry.totalSectors)) return false;
  const std::uint64_t first = sector + geometry.dataSector;
  if (!CanTransfer(first, buffer.size(), count)) return false;
  return disk->Read(partitionStart + first, buffer.data(), count);
}

bool clCustomCloneDiskDriveRead::OpenBackupBootSector() {
  if (geometry.totalSectors < 2 || !PrepareBootSector()) return false;
  std::vector<std::uint8_t> backup;
  try {
    backup.assign(bootSector.size(), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!ReadRaw(geometry.totalSectors - 1, backup, 1) || IdentifyBootSector(backup) != FS_NTFS) return false;
  bootSector.swap(backup);
  fsKind = FS_NTFS;
  OnBadSector();
  return true;
}

bool clCustomCloneDiskDriveRead::ReadRaw(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
  if (clDiskDriveRead::ReadRaw(sector, buffer, count)) return true;
  if (disk == nullptr || disk->IsRemoved() || !CanTransfer(sector, buffer.size(), count)) return false;
  ++unreadableReads;
  // The request fails all the same; the sector that failed it is what the user is told.
  const std::uint64_t lba = partitionStart + sector;
  std::uint32_t at = 0;
  bool wholeOnly = false;
  if (count > 1) {
    const std::uint32_t bps = geometry.bytesPerSector;  // the request fitted the buffer
    while (at < count && disk->Read(lba + at, buffer.data() + std::size_t{at} * bps, 1)) ++at;
    if (disk->IsRemoved()) return false;
    wholeOnly = at == count;
    if (wholeOnly) at = 0;
  }
  lastUnreadableSector = lba + at;
  // A request refused only as a whole lost no sector of its own.
  if (lossObserver == nullptr || wholeOnly) return false;
  // The observer is told every sector the request lost, not only the first.
  NoteUnreadable(sector + at);
  const std::uint32_t bps = geometry.bytesPerSector;
  for (std::uint32_t i = at + 1; i < count; ++i) {
    if (disk->Read(lba + i, buffer.data() + std::size_t{i} * bps, 1)) continue;
    if (disk->IsRemoved()) return false;
    NoteUnreadable(sector + i);
  }
  return false;
}

void clCustomCloneDiskDriveRead::NoteUnreadable(std::uint64_t sector) {
  if (lossCapture != nullptr) {
    try {
      lossCapture->push_back(sector);
    } catch (const std::bad_alloc&) {
      // Out of memory loses a report line, never the clone.
    }
    return;
  }
  if (lossObserver == nullptr) return;
  std::u16string_view path;
  const clReadOwner owner = OwnerOf(sector, path);
  ReportLoss(sector, 1, owner, path);
}

clReadOwner clCustomCloneDiskDriveRead::OwnerOf(std::uint64_t sector, std::u16string_view& path) const {
  path = {};
  if (readOwner.kind == ReadOwnerKind::kRaw) return readOwner;
  if (sector == 0 || (fsKind == FS_NTFS && sector + 1 == geometry.totalSectors)) return {ReadOwnerKind::kBootArea};
  const bool fat = fsKind == FS_FAT12 || fsKind == FS_FAT16 || fsKind == FS_FAT32;
  if (fat) {
    const std::uint64_t fatSectors = geometry.SectorsIn(geometry.fatBytes);
    if (sector < geometry.reservedSectors) return {ReadOwnerKind::kBootArea};
    if (geometry.fat1Sector != 0 && sector >= geometry.fat1Sector && sector - geometry.fat1Sector < fatSectors) {
      return {ReadOwnerKind::kFat, 1};
    }
    if (geometry.fat2Sector != 0 && sector >= geometry.fat2Sector && sector - geometry.fat2Sector < fatSectors) {
      return {ReadOwnerKind::kFat, 2};
    }
    if (geometry.rootDirSector != 0 && sector >= geometry.rootDirSector &&
        sector - geometry.rootDirSector < geometry.SectorsIn(geometry.rootDirBytes)) {
      path = u"\\";
      return {ReadOwnerKind::kFolder};
    }
  }
  // The MFT is read ahead in large windows for whichever record is wanted: where the
  // sector lies says whose it was.
  if (fsKind == FS_NTFS && mftExtents.count() != 0 && geometry.mftRecordBytes != 0 && geometry.bytesPerSector != 0 &&
      geometry.clusterBytes >= geometry.bytesPerSector) {
    const std::uint64_t perCluster = geometry.clusterBytes / geometry.bytesPerSector;
    std::uint64_t fileSector = 0;
    for (const Extent& e : mftExtents.extents()) {
      if (e.length > UINT64_MAX / perCluster) break;
      const std::uint64_t sectors = e.length * perCluster;
      const std::uint64_t at = e.sparse() ? kNoSector : geometry.ClusterToSector(e.start);
      if (at != kNoSector && sector >= at && sector - at < sectors) {
        const std::uint64_t record = (fileSector + (sector - at)) * geometry.bytesPerSector / geometry.mftRecordBytes;
        if (record < mftRecordCount) return {ReadOwnerKind::kMftRecord, record};
        break;
      }
      if (sectors > UINT64_MAX - fileSector) break;
      fileSector += sectors;
    }
  }
  switch (readOwner.kind) {
    case ReadOwnerKind::kFileData:
    case ReadOwnerKind::kFolder:
    case ReadOwnerKind::kFolderIndex:
    case ReadOwnerKind::kMetadata: path = pathBuffer; break;
    default: break;
  }
  return readOwner;
}

void clCustomCloneDiskDriveRead::ReportLoss(std::uint64_t sector, std::uint32_t count, const clReadOwner& owner,
                                            std::u16string_view path) {
  if (lossObserver == nullptr || partitionStart == kUnsetStart || count == 0) return;
  clReadLoss loss;
  loss.partitionIndex = lossPartition;
  loss.lba = partitionStart + sector;
  loss.count = count;
  loss.sectorBytes = geometry.bytesPerSector;
  loss.owner = owner;
  loss.path = path;
  lossObserver->OnUnreadable(loss);
}

void clCustomCloneDiskDriveRead::NameRecord(std::uint64_t record, std::u16string_view path) {
  if (lossObserver != nullptr) lossObserver->OnRecordNamed(lossPartition, record, path);
}

void clCloneDiskDriveRead::OnBadSector() {
  if (sourceEntry == nullptr) return;
  sourceEntry->badSectors = true;
  sourceEntry->Repaint();
}

void clCloneDiskDriveRead::BindSourceEntry(PartitionEntry* entry) {
  sourceEntry = entry;
  lossPartition = entry != nullptr ? entry->partitionIndex : 0;
  driveLetter = entry != nullptr ? entry->driveLetter : 0;
  waitClean = driveLetter != 0;
}
