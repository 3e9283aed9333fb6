#include "engine/copy/kestovar_process.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "base/format.h"
#include "engine/snapshot/snapshot_folder.h"
#include "engine/volume/volume_kind.h"

void clKestovarProcess::ShowFastCopy(bool shown) const {
  if (fastCopyIndicator != nullptr) fastCopyIndicator(fastCopyContext, shown);
}

bool clKestovarProcess::DestinationRangeFits(std::uint64_t sector, std::size_t bytes, std::uint32_t count) const {
  if (sector == 0 || !destination || destination->disk == nullptr || destination->partitionStart == kUnsetStart) {
    return false;
  }
  const VolumeGeometry& g = destination->geometry;
  if (g.bytesPerSector == 0 || std::uint64_t{count} * g.bytesPerSector > bytes) return false;
  if (!RangeFits(sector, 0, count, g.totalSectors)) return false;
  return RangeFits(destination->partitionStart, sector, count, std::numeric_limits<std::uint64_t>::max());
}

bool clKestovarProcess::WriteDestinationRaw(std::uint64_t sector, std::span<const std::uint8_t> data,
                                            std::uint32_t count) {
  if (!DestinationRangeFits(sector, data.size(), count)) return false;
  ShowFastCopy(false);
  return gather_.Write(*destination->disk, destination->partitionStart + sector, data, count,
                      destination->geometry.bytesPerSector);
}

bool clKestovarProcess::ReadDestinationRaw(std::uint64_t sector, std::span<std::uint8_t> data, std::uint32_t count) {
  if (!DestinationRangeFits(sector, data.size(), count)) return false;
  if (!gather_.Flush()) return false;
  return destination->disk->Read(destination->partitionStart + sector, data.data(), count);
}

bool clKestovarProcess::FlushWrites() { return gather_.Flush(); }

bool clKestovarProcess::CopyDirect(std::uint64_t sourceSector, std::uint64_t destinationSector, std::uint64_t count,
                                   clStep* copyStep) {
  if (dryRun) return true;
  if (!source || !destination || directCopier == nullptr) return false;
  if (!gather_.Flush()) return false;
  if (source->partitionStart == kUnsetStart || destination->partitionStart == kUnsetStart) return false;
  if (destinationSector == 0) {
    // Nothing left once the volume's first sector is taken out.
    if (count <= 1) return true;
    ++sourceSector;
    ++destinationSector;
    --count;
  }
  if (count == 0) return true;
  if (!RangeFits(sourceSector, 0, count, source->geometry.totalSectors)) return false;
  if (!RangeFits(destinationSector, 0, count, destination->geometry.totalSectors)) return false;
  constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();
  if (!RangeFits(source->partitionStart, sourceSector, count, kMax64) ||
      !RangeFits(destination->partitionStart, destinationSector, count, kMax64)) {
    return false;
  }
  ShowFastCopy(true);
  if (directCopier->CopyDirect(source->disk, destination->disk, source->partitionStart + sourceSector,
                               destination->partitionStart + destinationSector, count, copyStep)) {
    return true;
  }
  // The chip gives up on the whole range for one unreadable sector, or for a fault of its
  // own; the computer can still copy it, with the usual zeros for what cannot be read.
  if (source->disk->IsRemoved() || destination->disk->IsRemoved()) return false;
  return CopyThroughComputer(sourceSector, destinationSector, count);
}

bool clKestovarProcess::CopyThroughComputer(std::uint64_t sourceSector, std::uint64_t destinationSector,
                                            std::uint64_t count) {
  const VolumeGeometry& s = source->geometry;
  const VolumeGeometry& d = destination->geometry;
  // Both ends move whole sectors of one size; the callers' ranges lie in the data area.
  if (s.bytesPerSector == 0 || s.bytesPerSector != d.bytesPerSector || sourceSector < s.dataSector) return false;
  const std::uint64_t perPiece = std::max<std::uint64_t>(1, kCopyChunkBytes / s.bytesPerSector);
  std::vector<std::uint8_t> piece;
  try {
    piece.assign(static_cast<std::size_t>(std::min(perPiece, count) * s.bytesPerSector), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  ShowFastCopy(false);
  for (std::uint64_t done = 0; done < count;) {
    const auto n = static_cast<std::uint32_t>(std::min(perPiece, count - done));
    if (!source->ReadData(sourceSector - s.dataSector + done, piece, n)) return false;
    if (!WriteDestinationRaw(destinationSector + done, piece, n)) return false;
    done += n;
    hostFallbackBytes += std::uint64_t{n} * s.bytesPerSector;
  }
  return gather_.Flush();
}

bool clKestovarProcess::CanCopyDirect() {
  if (directCopier == nullptr || !source || !destination) return false;
  if (source->disk == nullptr || destination->disk == nullptr) return false;
  return directCopier->CanCopyDirect(source->disk, destination->disk);
}

bool clKestovarProcess::PrepareBuffer() {
  if (!clDriveKestovarProcess::PrepareBuffer()) return false;
  PrepareSnapshot();
  return true;
}

void clKestovarProcess::ReleaseBuffer() {
  gather_.Release();
  clDriveKestovarProcess::ReleaseBuffer();
  CloseSnapshot();
}

void clKestovarProcess::Report(const char* text, const std::uint8_t* data, std::uint32_t length) {
  lastReport = text != nullptr ? text : "";
  if (data == nullptr || length == 0) return;
  const auto count = static_cast<std::int32_t>(std::min<std::uint32_t>(length, 0x7FFFFFFF));
  if (BlockPtr<char> hex = FormatHexDump(data, count)) {
    lastReport += ' ';
    lastReport += hex.get();
  }
}

bool clKestovarProcess::ReadSourceMeta(std::uint64_t sector, std::span<std::uint8_t> data, std::uint32_t count) {
  if (snapshotInUse) return ReadFromSnapshot(sector, data, count);
  return clDriveKestovarProcess::ReadSourceMeta(sector, data, count);
}

void clKestovarProcess::PrepareSnapshot() {
  CloseSnapshot();
  if (!source) return;
  // A volume mounted nowhere is what the first open found, and gets no snapshot: its first
  // sector is not read again (on a hard disk, a seek back from wherever the copy is).
  if (source->DriveLetter() == 0 && !source->bootSector.empty()) return;
  // The channel is read again, so the source is identified as it is now; what the
  // strategy took from the first open stays when that read fails.
  const std::vector<std::uint8_t> bootSector = source->bootSector;
  const std::uint8_t fsKind = source->fsKind;
  if (!source->Open()) {
    source->bootSector = bootSector;
    source->fsKind = fsKind;
    return;
  }
  // Only a mounted volume can change under the copy; an image or a disk the system does not
  // use is its own consistent snapshot, and copying its metadata to a file and back would
  // only add reads and writes.
  std::string folder;
  if (source->fsKind != FS_NTFS || source->DriveLetter() == 0 || !MakeSnapshotFolder(folder)) return;
  snapshot.SetFiles(folder);
  snapshotInUse = snapshot.CaptureMetadata(*source, step) && snapshot.OpenSnapshot(source->geometry.bytesPerSector);
  if (!snapshotInUse) CloseSnapshot();
}

void clKestovarProcess::CloseSnapshot() {
  snapshotInUse = false;
  snapshot.CloseSnapshot();
  // Kept files would leave a copy of the system volume's metadata lying about.
  snapshot.DeleteSnapshotFiles();
}

bool clKestovarProcess::ReadFromSnapshot(std::uint64_t sector, std::span<std::uint8_t> data, std::uint32_t count) {
  return source && snapshot.ReadFromSnapshot(sector, data, count, source->geometry.bytesPerSector);
}
