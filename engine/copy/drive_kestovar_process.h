#pragma once
// The copy process of one partition: owns the source and destination channels and the
// exclusion list, and offers the strategies their movements with result codes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/alloc.h"
#include "engine/copy/clone_disk_drive_read.h"
#include "engine/copy/custom_file_system_drive_process.h"
#include "engine/copy/fixed_disk_drive_write.h"
#include "engine/copy/meta_budget.h"

struct CopyFileOutcome {
  std::uint32_t result = 0;        // CloneResult
  std::uint64_t clustersUsed = 0;  // destination clusters the file's size needs
};

class clDriveKestovarProcess : public clCustomFileSystemDriveProcess {
public:
  clDriveKestovarProcess() = default;

  VolumeGeometry* SourceGeometry() override;
  VolumeGeometry* DestinationGeometry() override;
  bool ReadSource(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override;
  bool ReadSourceExtents(const ExtentList& extents, std::span<std::uint8_t> buffer, std::uint64_t offset,
                         std::uint32_t count) override;
  bool ReadSourceNoting(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count,
                        std::vector<std::uint64_t>& lost) override;
  void NoteLoss(std::uint64_t sector, std::uint32_t count, const clReadOwner& owner,
                std::u16string_view path) override;
  bool WantsLossOwners() const override { return source && source->lossObserver != nullptr; }
  // Falls back to the channel's cluster write, which never writes the volume's first sector.
  bool WriteDestinationData(std::uint64_t sector, std::span<const std::uint8_t> buffer, std::uint32_t count) override;
  bool WriteDestinationFats(std::span<const std::uint8_t> buffer) override;

  virtual bool CanCopyDirect() { return false; }
  // At least one chunk, and room for the largest structure either volume moves whole.
  virtual std::uint64_t BufferSize();
  virtual bool PrepareBuffer();
  virtual void ReleaseBuffer();
  // Sends destination writes still held back; a copy calls it before it reports success.
  virtual bool FlushWrites() { return true; }
  // The destination's first count sectors; the only way the volume's first sector is written.
  virtual bool WriteBoot(std::span<const std::uint8_t> buffer, std::uint32_t count);
  // False for the paging, hibernation and recycle-bin entries of the volume's root and
  // for every path in `exclusions`. path is the full path, directories ending in '\'.
  virtual bool IsIncluded(const char16_t* path);
  // Diagnostics of the strategies; they are not shown.
  virtual void Report(const char* text, const std::uint8_t* data, std::uint32_t length) {}
  // Source metadata sectors relative to the data area.
  virtual bool ReadSourceMeta(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count);
  // The same for a read ahead of need: false for a refused request, with nothing counted
  // or marked, since the read that needs the sectors meets the fault itself.
  bool PeekSourceMeta(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count);

  // Appends path to `exclusions` unless it is there already (ignoring case).
  void AddExclusion(const char16_t* path);

  // What is wrong with the source's structure, in the user's words; the first note wins,
  // as what follows a fault is often only its consequence.
  void NoteFault(const std::string& text);
  // The path being walked, for a note.
  std::string PathText() const;

  // Data-area-relative ranges; CLONE_OK, CLONE_CANCELLED or CLONE_WRITE_ERROR.
  std::uint32_t CopyRange(std::uint64_t sourceSector, std::uint64_t destinationSector, std::uint64_t byteCount);
  // The file's data to consecutive destination clusters from destinationCluster.
  CopyFileOutcome CopyFileData(const ExtentList& extents, std::uint64_t destinationCluster);
  std::uint32_t CopyByExtents(const ExtentList& source, const ExtentList& destination);

  BlockPtr<char16_t> exclusions;                    // full paths, zero-terminated, ended by an empty one
  std::unique_ptr<clFixedDiskDriveWrite> destination;
  std::unique_ptr<clCloneDiskDriveRead> source;
  clDriveCopyStep* step = nullptr;                  // not owned: the run's
  clMetaBudget* metaBudget = nullptr;               // not owned: the run's; null: none shared
  std::string structureFault;                       // empty while no fault was noted

protected:
  std::uint32_t MovementResult(bool ok);
};
