#pragma once
// Where the NTFS structures read a source volume's metadata: the source channel itself
// while the MFT is being found, the copy process (which answers from the snapshot when one
// is in use) for everything after.
#include <cstdint>
#include <span>

#include "base/alloc.h"
#include "engine/copy/custom_drive_read.h"
#include "engine/copy/extent_list.h"
#include "engine/ntfs/ntfs_meta_cache.h"
#include "engine/ntfs/ntfs_mft_read_ahead.h"

class clDriveKestovarProcess;

class clNtfsVolume {
public:
  // The channel (not owned) gives the geometry, the MFT's extents and its record count.
  explicit clNtfsVolume(clCustomDriveRead& source) : source(source) {}
  clNtfsVolume(const clNtfsVolume&) = delete;
  clNtfsVolume& operator=(const clNtfsVolume&) = delete;
  virtual ~clNtfsVolume() = default;

  // Sectors relative to the data area (the partition's first sector, for NTFS).
  virtual bool ReadMeta(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count);
  // The same, answered from the cache when it holds every sector.
  bool Read(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count);
  // A read for the cache alone, as clNtfsMetaCache::ReadFn; a volume without one caches nothing.
  virtual bool PeekMeta(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) { return false; }

  const VolumeGeometry& geometry() const { return source.geometry; }
  // Whole clusters inside the partition: no data run may reach past them.
  std::uint64_t VolumeClusters() const;

  clCustomDriveRead& source;
  MftReadAhead mftReadAhead;
  clNtfsMetaCache metaCache;
};

// Metadata through the process's ReadSourceMeta.
class clNtfsProcessVolume : public clNtfsVolume {
public:
  clNtfsProcessVolume(clDriveKestovarProcess& process, clCustomDriveRead& source)
      : clNtfsVolume(source), process_(process) {}
  bool ReadMeta(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override;
  bool PeekMeta(std::uint64_t sector, std::span<std::uint8_t> buffer, std::uint32_t count) override;

private:
  clDriveKestovarProcess& process_;
};

// A metadata value read into memory: `allocated` bytes held (zero-filled past what was
// read), of which the first `size` are the value.
struct NtfsData {
  BlockPtr<std::uint8_t> block;
  std::uint32_t allocated = 0;
  std::uint32_t size = 0;
  std::span<std::uint8_t> bytes() const { return {block.get(), size}; }
  std::span<std::uint8_t> all() const { return {block.get(), allocated}; }
};

// count sectors of the structure whose clusters `extents` lists, from its sector `offset`
// (sparse pieces read as zeros); false when the extents end first or a read fails.
bool ReadMetaSectors(clNtfsVolume& volume, const ExtentList& extents, std::span<std::uint8_t> buffer,
                     std::uint64_t offset, std::uint32_t count);

// The first `bytes` of the structure into a buffer of `allocated` bytes (>= bytes; the
// rest zero). NTFS_NO_MEMORY past kMaxNtfsBufferBytes or when memory ran out,
// NTFS_INVALID when the extents hold fewer bytes, NTFS_READ_FAILED when a read fails.
std::uint32_t ReadMetaData(clNtfsVolume& volume, const ExtentList& extents, std::uint64_t bytes,
                           std::uint64_t allocated, NtfsData& out);
