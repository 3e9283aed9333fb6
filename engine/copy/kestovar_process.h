#pragma once
// The copy process the run uses: writes the destination disk directly where it can, lets
// the dock copy between its bays when it is able to, and keeps the hooks for reading the
// source's metadata from a snapshot.
#include <cstdint>
#include <span>
#include <string>

#include "engine/copy/direct_copier.h"
#include "engine/copy/drive_kestovar_process.h"
#include "engine/snapshot/system_snapshot.h"
#include "engine/copy/write_gather.h"

class clKestovarProcess : public clDriveKestovarProcess {
public:
  using FastCopyFn = void (*)(void* context, bool shown);

  clKestovarProcess() = default;

  // Never the volume's first sector, and nothing past the partition's end.
  bool WriteDestinationRaw(std::uint64_t sector, std::span<const std::uint8_t> buffer, std::uint32_t count) override;
  // The same bounds; what the gather still holds is sent first, so the read sees it.
  bool ReadDestinationRaw(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override;
  // Partition-relative sectors; the destination's first sector is left out.
  bool CopyDirect(std::uint64_t sourceSector, std::uint64_t destinationSector, std::uint64_t count,
                  clStep* step) override;
  bool CanCopyDirect() override;
  bool PrepareBuffer() override;
  // Drops writes still held: a copy that ends here without FlushWrites has failed.
  void ReleaseBuffer() override;
  bool FlushWrites() override;
  void Report(const char* text, const std::uint8_t* data, std::uint32_t length) override;
  bool ReadSourceMeta(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override;

  // Snapshot of a mounted NTFS source's metadata: prepared after the working buffer, closed
  // with it, and its files deleted then. A source mounted nowhere, or a snapshot that cannot
  // be made, leaves snapshotInUse false and the copy reads the volume.
  virtual void PrepareSnapshot();
  virtual void CloseSnapshot();
  // Data-area sectors of the source; nothing the snapshot lacks is read from the volume.
  virtual bool ReadFromSnapshot(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count);

  bool snapshotInUse = false;
  clSystemSnapshot snapshot;
  clDirectCopier* directCopier = nullptr;  // not owned: the current dock; null while there is none
  // The fast-copy indicator of the main window; null when nothing shows it.
  FastCopyFn fastCopyIndicator = nullptr;
  void* fastCopyContext = nullptr;
  std::string lastReport;  // the latest diagnostic, for whoever debugs a copy
  // Bytes of ranges the dock failed to copy that went through the computer instead.
  std::uint64_t hostFallbackBytes = 0;

private:
  void ShowFastCopy(bool shown) const;
  // count sectors from `sector` of the destination partition, held by `bytes` of buffer.
  bool DestinationRangeFits(std::uint64_t sector, std::size_t bytes, std::uint32_t count) const;
  // Partition-relative sectors, read tolerantly and written by the computer.
  bool CopyThroughComputer(std::uint64_t sourceSector, std::uint64_t destinationSector, std::uint64_t count);

  clWriteGather gather_;
};
