// CaptureMetadata: the source's metadata read once, in its extents' natural pieces, and
// written sequentially to the snapshot's two files.
#include <algorithm>
#include <new>
#include <vector>

#include "base/alloc.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_run_list.h"
#include "engine/ntfs/ntfs_volume.h"
#include "engine/snapshot/snapshot_files.h"
#include "engine/snapshot/system_snapshot.h"
#include "os/file.h"

namespace {

using namespace snapshot_files;

constexpr std::uint32_t kChunkBytes = 0x100000;
constexpr std::uint32_t kAttributeList = 0x20;
constexpr std::uint32_t kIndexAllocation = 0xA0;
constexpr std::uint32_t kBitmap = 0xB0;

enum class Captured { kOk, kUnreadable, kFailed };  // kFailed: a write, the size bound or cancellation

// Closes on every way out.
struct FileGuard {
  os::Handle handle = os::kInvalidHandle;
  ~FileGuard() { Close(handle); }
};

// Old files go first, then new ones are made; making them new means nobody else's file
// or link can stand in their place.
bool CreateFresh(const std::string& path, FileGuard& file) {
  if (!Remove(path)) return false;
  file.handle = CreateNew(path);
  return file.handle != os::kInvalidHandle;
}

class clCaptureWriter {
public:
  clCaptureWriter(clCustomDriveRead& source, clStep* step, os::Handle index, os::Handle data,
                  std::uint64_t maxDataBytes)
      : source_(source), step_(step), index_(index), data_(data),
        maxDataBytes_(std::min(maxDataBytes, kMaxSnapshotDataBytes)) {
    const VolumeGeometry& g = source.geometry;
    perCluster_ = g.clusterBytes / g.bytesPerSector;
    volumeClusters_ = g.totalSectors / perCluster_;
  }

  std::uint64_t VolumeClusters() const { return volumeClusters_; }

  // Every data run of extents; memory, when given, receives the whole structure in file
  // order (totalClusters x cluster size bytes; sparse runs stay as they are, zero).
  Captured CaptureExtents(const ExtentList& extents, std::span<std::uint8_t> memory) {
    const VolumeGeometry& g = source_.geometry;
    std::uint64_t at = 0;
    for (const Extent& e : extents.extents()) {
      if (e.length > ~std::uint64_t{0} / g.clusterBytes) return Captured::kUnreadable;
      const std::uint64_t bytes = e.length * g.clusterBytes;
      std::uint8_t* into = nullptr;
      if (!memory.empty()) {
        if (!RangeFits(at, 0, bytes, memory.size())) return Captured::kUnreadable;
        into = memory.data() + at;
        at += bytes;
      }
      if (e.sparse()) continue;
      if (e.length > volumeClusters_ || e.start < g.firstCluster ||
          e.start - g.firstCluster > volumeClusters_ - e.length) {
        return Captured::kUnreadable;
      }
      const std::uint64_t sector = (e.start - g.firstCluster) * perCluster_;
      const std::uint64_t sectors = e.length * perCluster_;
      if (!RangeFits(sector, g.dataSector, sectors, g.totalSectors)) return Captured::kUnreadable;
      const Captured c = CapturePiece(sector, sectors, into);
      if (c != Captured::kOk) return c;
    }
    return Captured::kOk;
  }

private:
  Captured CapturePiece(std::uint64_t sector, std::uint64_t sectors, std::uint8_t* memory) {
    const std::uint32_t bps = source_.geometry.bytesPerSector;
    const std::uint64_t bytes = sectors * bps;
    if (!RangeFits(offset_, 0, bytes, maxDataBytes_)) return Captured::kFailed;
    if (memory == nullptr && chunk_.empty()) {
      try {
        chunk_.resize(std::max<std::uint32_t>(kChunkBytes, bps));
      } catch (const std::bad_alloc&) {
        return Captured::kFailed;
      }
    }
    AddReadTotal(step_, bytes);
    const std::uint64_t chunkSectors = std::max<std::uint64_t>(1, kChunkBytes / bps);
    for (std::uint64_t done = 0; done < sectors;) {
      const auto count = static_cast<std::uint32_t>(std::min(chunkSectors, sectors - done));
      const std::size_t chunkBytes = std::size_t{count} * bps;
      std::uint8_t* to = memory != nullptr ? memory + done * bps : chunk_.data();
      if (!source_.ReadData(sector + done, {to, chunkBytes}, count)) return Captured::kUnreadable;
      if (!CountRead(step_, chunkBytes)) return Captured::kFailed;
      // Bytes of a piece cut short stay unreferenced in the data file; the offset follows
      // the file.
      if (Append(data_, to, static_cast<std::uint32_t>(chunkBytes)) != chunkBytes) return Captured::kFailed;
      offset_ += chunkBytes;
      done += count;
    }
    std::uint8_t record[snapshot_index::kRecordBytes] = {};
    // Within kMaxSnapshotDataBytes a piece's sectors fit 32 bits.
    WriteSnapshotIndexRecord(record, {sector, offset_ - bytes, static_cast<std::uint32_t>(sectors)});
    if (Append(index_, record, sizeof record) != sizeof record) return Captured::kFailed;
    return Captured::kOk;
  }

  clCustomDriveRead& source_;
  clStep* step_;
  os::Handle index_;
  os::Handle data_;
  std::uint64_t perCluster_ = 0;
  std::uint64_t volumeClusters_ = 0;
  std::uint64_t maxDataBytes_;
  std::uint64_t offset_ = 0;
  std::vector<std::uint8_t> chunk_;
};

// A structure's clusters held whole in memory; none when the size passes what the engine
// holds or memory ran out.
BlockPtr<std::uint8_t> HoldExtents(const ExtentList& extents, std::uint32_t clusterBytes, std::uint64_t& bytes) {
  bytes = 0;
  if (extents.totalClusters == 0 || extents.totalClusters > kMaxNtfsBufferBytes / clusterBytes) return nullptr;
  bytes = extents.totalClusters * clusterBytes;
  return AllocBlock<std::uint8_t>(bytes);
}

bool BitSet(std::span<const std::uint8_t> bitmap, std::uint64_t bit) {
  return bit / 8 < bitmap.size() && (bitmap[bit / 8] >> (bit % 8) & 1) != 0;
}

bool CaptureWithGeometry(clCustomDriveRead& source, clStep* step, const std::string& indexFile,
                         const std::string& dataFile, std::uint64_t maxDataBytes) {
  // The MFT found the way the NTFS preparation finds it.
  VolumeGeometry g = source.geometry;
  NtfsBootFacts facts;
  if (source.bootSector.empty() || LoadNtfsGeometry(source.bootSector, g, &facts) != CLONE_OK) return false;
  if (g.bytesPerSector == 0 || g.clusterBytes < g.bytesPerSector || g.clusterBytes % g.bytesPerSector != 0) {
    return false;
  }
  source.geometry = g;
  if (LoadMftExtents(source, facts.mftCluster) != NTFS_OK) return false;
  const std::uint32_t recordBytes = g.mftRecordBytes;
  std::uint64_t mftBytes = 0;
  BlockPtr<std::uint8_t> mft = HoldExtents(source.mftExtents, g.clusterBytes, mftBytes);
  if (!mft || recordBytes == 0 || source.mftRecordCount == 0 ||
      std::uint64_t{source.mftRecordCount} * recordBytes > mftBytes) {
    return false;
  }

  FileGuard index, data;
  if (!CreateFresh(indexFile, index) || !CreateFresh(dataFile, data)) return false;
  clCaptureWriter writer(source, step, index.handle, data.handle, maxDataBytes);
  const std::span<std::uint8_t> mftSpan(mft.get(), mftBytes);
  if (writer.CaptureExtents(source.mftExtents, mftSpan) != Captured::kOk) return false;

  // The MFT's bitmap, from a copy of record 0: the records are checked in place later.
  std::vector<std::uint8_t> first(mftSpan.begin(), mftSpan.begin() + recordBytes);
  NtfsAttribute bitmapAttribute;
  ExtentList bitmapExtents;
  if (!ValidateFileRecord(first) || FindNonResident(first, kBitmap, u"", bitmapAttribute) != NTFS_OK ||
      DecodeRunList(bitmapAttribute, writer.VolumeClusters(), bitmapExtents) != NTFS_OK) {
    return false;
  }
  std::uint64_t bitmapBytes = 0;
  BlockPtr<std::uint8_t> bitmap = HoldExtents(bitmapExtents, g.clusterBytes, bitmapBytes);
  if (!bitmap) return false;
  if (writer.CaptureExtents(bitmapExtents, {bitmap.get(), bitmapBytes}) != Captured::kOk) return false;
  const std::span<const std::uint8_t> bits(bitmap.get(),
                                           std::min<std::uint64_t>(bitmapBytes, bitmapAttribute.dataSize()));

  for (std::uint64_t k = 0; k < source.mftRecordCount; ++k) {
    if (!BitSet(bits, k)) continue;
    const std::span<std::uint8_t> record = mftSpan.subspan(k * recordBytes, recordBytes);
    if (!ValidateFileRecord(record)) return false;
    NtfsAttributeWalk walk(record);
    NtfsAttribute a;
    while (walk.Next(a)) {
      if (a.type() != kAttributeList && a.type() != kIndexAllocation && a.type() != kBitmap) continue;
      if (!a.nonResident() || !a.hasClusters()) continue;
      // The MFT's bitmap is in already.
      if (k == 0 && a.type() == kBitmap && a.nameLength() == 0) continue;
      ExtentList extents;
      if (DecodeRunList(a, writer.VolumeClusters(), extents) != NTFS_OK) continue;
      if (writer.CaptureExtents(extents, {}) == Captured::kFailed) return false;
    }
  }
  return true;
}

}  // namespace

bool clSystemSnapshot::CaptureMetadata(clCustomDriveRead& source, clStep* step) {
  CloseSnapshot();
  if (indexFile.empty() || dataFile.empty()) return false;
  // The strategy has set the channel up for its own copy; the capture's layout is its own.
  const VolumeGeometry kept = source.geometry;
  // Old files go whatever happens: a failed capture must not leave an earlier one to be
  // opened in its place.
  bool ok = snapshot_files::Remove(indexFile) && snapshot_files::Remove(dataFile) &&
            CaptureWithGeometry(source, step, indexFile, dataFile, maxDataBytes);
  source.geometry = kept;
  if (!ok) {
    snapshot_files::Remove(indexFile);
    snapshot_files::Remove(dataFile);
  }
  return ok;
}
