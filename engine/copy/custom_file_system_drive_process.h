#pragma once
// The movements every clone strategy is built from: sector ranges, files given as extent
// lists, clusters and FAT copies, each through one reusable working buffer and counted on
// a progress step.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/alloc.h"
#include "engine/copy/extent_list.h"
#include "engine/copy/progress_step.h"
#include "engine/copy/read_loss.h"
#include "engine/volume/volume_geometry.h"

// Data moves in pieces of at most this many bytes.
inline constexpr std::uint32_t kCopyChunkBytes = 0x100000;

class clCustomFileSystemDriveProcess {
public:
  clCustomFileSystemDriveProcess(const clCustomFileSystemDriveProcess&) = delete;
  clCustomFileSystemDriveProcess& operator=(const clCustomFileSystemDriveProcess&) = delete;
  virtual ~clCustomFileSystemDriveProcess() = default;

  // null while there is no such channel.
  virtual VolumeGeometry* SourceGeometry() { return nullptr; }
  virtual VolumeGeometry* DestinationGeometry() { return nullptr; }
  // Source sectors relative to the data area.
  virtual bool ReadSource(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) { return false; }
  // ReadSource, with the data-area sectors that arrived as zeros appended to `lost`
  // instead of being told to the run under the channel's current owner.
  virtual bool ReadSourceNoting(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count,
                                std::vector<std::uint64_t>& lost) {
    return ReadSource(sector, buffer, count);
  }
  // Tells the run of count unreadable data-area sectors from `sector` and whose they were.
  virtual void NoteLoss(std::uint64_t sector, std::uint32_t count, const clReadOwner& owner,
                        std::u16string_view path) {}
  // Whether anyone listens to NoteLoss: owners need only be kept then.
  virtual bool WantsLossOwners() const { return false; }
  // count sectors of the file from sector `offset` of it.
  virtual bool ReadSourceExtents(const ExtentList& extents, std::span<std::uint8_t> buffer, std::uint64_t offset,
                                 std::uint32_t count) {
    return false;
  }
  // Destination partition sectors, past the channel.
  virtual bool WriteDestinationRaw(std::uint64_t sector, std::span<const std::uint8_t> buffer, std::uint32_t count) {
    return false;
  }
  // Destination partition sectors read back, after every write still held has gone out.
  virtual bool ReadDestinationRaw(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) {
    return false;
  }
  // Destination sectors relative to the data area.
  virtual bool WriteDestinationData(std::uint64_t sector, std::span<const std::uint8_t> buffer, std::uint32_t count);
  // Sectors relative to each partition, copied by the dock.
  virtual bool CopyDirect(std::uint64_t sourceSector, std::uint64_t destinationSector, std::uint64_t count,
                          clStep* step) {
    return false;
  }
  // Both FAT copies of the destination layout from one buffer.
  virtual bool WriteDestinationFats(std::span<const std::uint8_t> buffer);

  // Keeps a buffer of at least `bytes`, else replaces it by a zero-filled one of exactly that.
  bool EnsureBuffer(std::uint64_t bytes);
  void FreeBuffers();
  std::span<std::uint8_t> Buffer() { return {buffer.get(), bufferBytes}; }

  // byteCount bytes from data-area sector sourceSector to data-area sector destinationSector.
  bool CopySectors(std::uint64_t sourceSector, std::uint64_t destinationSector, std::uint64_t byteCount, clStep* step);
  // byteCount bytes of the file from its sector sourceOffset to consecutive destination
  // data-area sectors from destinationSector.
  bool CopyExtentsTo(const ExtentList& extents, std::uint64_t destinationSector, std::uint64_t sourceOffset,
                     std::uint64_t byteCount, clStep* step);
  // The source file's data laid into the destination extents in order; a sparse
  // destination extent skips its share.
  bool CopyExtentsToExtents(const ExtentList& source, const ExtentList& destination, clStep* step);
  // The same through the dock: pieces contiguous on both sides go to CopyDirect.
  bool CopyExtentsDirect(const ExtentList& source, const ExtentList& destination, clStep* step);
  // clusters whole destination clusters from buffer, from cluster number `cluster` on.
  bool WriteDestinationClusters(std::uint64_t cluster, std::span<const std::uint8_t> buffer, std::uint64_t clusters,
                                clStep* step);

  // Whole destination sectors at byte `offset` from the start of cluster `cluster`.
  bool WriteDestinationAt(std::uint64_t cluster, std::uint64_t offset, std::span<const std::uint8_t> data,
                          clStep* step);
  bool ReadDestinationAt(std::uint64_t cluster, std::uint64_t offset, std::span<std::uint8_t> data);

  BlockPtr<std::uint8_t> buffer;             // the working buffer
  // Set when a copy stopped because the source could not be read (the tolerant read only
  // fails so when the disk is gone): the failure is then no write error.
  bool sourceReadFailed = false;
  // Set while a strategy walks the source only to check it: the movements then succeed
  // without reading file data or writing anything.
  bool dryRun = false;
  std::uint32_t bufferBytes = 0;
  std::vector<std::uint8_t> clusterBitmap;   // destination cluster allocation bitmap
  std::uint32_t clusterBitmapBytes = 0;

protected:
  clCustomFileSystemDriveProcess() = default;

private:
  template <typename ReadFn>
  bool CopyChunks(std::uint64_t destinationSector, std::uint64_t byteCount, clStep* step, ReadFn read);
  // Zeros to destination data-area sectors, in buffer-sized pieces.
  bool WriteDestinationZeros(std::uint64_t sector, std::uint64_t count, clStep* step);
};
