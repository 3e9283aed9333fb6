#pragma once
// A copy of an NTFS source's metadata (the MFT, its bitmap, attribute lists, index
// allocations and bitmaps) taken once before the copy, so that a volume in use yields one
// consistent tree. Two files: the pieces back to back, and an index of where each lies.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/copy/custom_drive_read.h"
#include "engine/copy/progress_step.h"
#include "engine/snapshot/snapshot_index_layout.h"
#include "os/handle.h"

// A capture past this is refused rather than left to fill the disk; real system volumes
// stay far below it.
inline constexpr std::uint64_t kMaxSnapshotDataBytes = 0x80000000;
// An index past this cannot come from a capture within kMaxSnapshotDataBytes.
inline constexpr std::uint64_t kMaxSnapshotIndexBytes = 0x1000000 * snapshot_index::kRecordBytes;

inline constexpr char kSnapshotIndexName[] = "Snapshot.Index";
inline constexpr char kSnapshotDataName[] = "Snapshot.Data";

class clSystemSnapshot {
public:
  clSystemSnapshot() = default;
  clSystemSnapshot(const clSystemSnapshot&) = delete;
  clSystemSnapshot& operator=(const clSystemSnapshot&) = delete;
  // The files hold a copy of the volume's small files too: none outlives its snapshot.
  ~clSystemSnapshot();

  // The two file names inside folder (no trailing backslash).
  void SetFiles(const std::string& folder);
  void ClearFiles();

  // Reads the source's metadata into the two files, replacing old ones. Sets the channel's
  // mftExtents and mftRecordCount as the NTFS preparation does; its geometry is left as
  // it was. Reads are counted on step (may be null). false leaves no files (the names
  // stay).
  bool CaptureMetadata(clCustomDriveRead& source, clStep* step);
  // Opens the data file for reading and loads the index; every piece must lie inside the
  // data file in units of bytesPerSector.
  bool OpenSnapshot(std::uint32_t bytesPerSector);
  // count data-area sectors from sector; false when any of them was not captured.
  bool ReadFromSnapshot(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count,
                        std::uint32_t bytesPerSector);
  void CloseSnapshot();
  // Deletes the named files (a missing one is fine) and clears the names.
  void DeleteSnapshotFiles();

  bool IsOpen() const { return data_ != os::kInvalidHandle; }
  std::span<const SnapshotIndexRecord> Records() const { return index_; }

  std::string indexFile;  // empty when no files exist
  std::string dataFile;
  std::uint64_t maxDataBytes = kMaxSnapshotDataBytes;  // a larger capture fails

private:
  os::Handle data_ = os::kInvalidHandle;
  std::vector<SnapshotIndexRecord> index_;
};
