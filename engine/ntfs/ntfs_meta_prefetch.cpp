#include "engine/ntfs/ntfs_meta_prefetch.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/alloc.h"
#include "base/byte_order.h"
#include "engine/copy/extent_list.h"
#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_log_layout.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_run_list.h"
#include "engine/ntfs/ntfs_volume.h"

namespace {

// The sectors of the MFT that hold its records, as data-area ranges.
bool MftRanges(const clNtfsVolume& volume, std::vector<SectorRange>& out) {
  const VolumeGeometry& g = volume.geometry();
  const std::uint64_t bps = g.bytesPerSector;
  const std::uint64_t records = volume.source.mftRecordCount;
  if (bps == 0 || g.mftRecordBytes == 0 || records > ~std::uint64_t{0} / 2 / g.mftRecordBytes) return false;
  const std::uint64_t sectors = (records * g.mftRecordBytes + bps - 1) / bps;
  for (std::uint64_t at = 0; at < sectors;) {
    const ExtentMapping m = MapSectorInExtents(g, volume.source.mftExtents, at);
    if (m.sectors == 0) break;
    const std::uint64_t n = std::min(m.sectors, sectors - at);
    if (m.location != kNoSector) out.push_back({m.location, n});
    at += n;
  }
  return true;
}

// On a volume nothing changes, the walks read the volume bitmap (counted before each walk)
// and the log file's restart area (which the check reads) as metadata.
using ntfs::sysrec::kBitmap;
using ntfs::sysrec::kLogFile;

// The index allocations and attribute lists of one record held in the cache, clipped to
// what the data size reaches when the record holds the first part; for the volume bitmap
// its data, for the log file its restart area.
void IndexRanges(const clNtfsVolume& volume, std::span<std::uint8_t> record, std::uint64_t number,
                 std::uint64_t budgetSectors, std::uint64_t& wanted, std::vector<SectorRange>& out) {
  const VolumeGeometry& g = volume.geometry();
  const std::uint64_t perCluster = g.clusterBytes / g.bytesPerSector;
  if ((le16(record, ntfs::mft::kFlags) & ntfs::mft::kFlagInUse) == 0) return;
  NtfsAttributeWalk walk(record);
  NtfsAttribute a;
  while (walk.Next(a) && wanted < budgetSectors) {
    if (!a.nonResident() || !a.hasClusters()) continue;
    const bool index = a.type() == ntfs::type::kIndexAllocation &&
                       (a.NameIs(ntfs::kDirectoryIndexName) || a.NameIs(ntfs::kObjectIdIndexName));
    const bool systemData = (number == kBitmap || number == kLogFile) &&
                            a.type() == ntfs::type::kData && a.nameLength() == 0 && a.lowestVcn() == 0;
    // Attribute lists too: every load of a file that has one reads it.
    if (!index && !systemData && a.type() != ntfs::type::kAttributeList) continue;
    ExtentList runs;
    if (DecodeRunList(a, volume.VolumeClusters(), runs) != NTFS_OK) continue;
    // Later parts carry no data size; the first one says where the read stops.
    const std::uint64_t reach = number == kLogFile && systemData
                                    ? std::min<std::uint64_t>(a.dataSize(), ntfs::logfile::kPatchedBytes)
                                    : a.dataSize();
    std::uint64_t left = a.lowestVcn() == 0 ? (reach + g.clusterBytes - 1) / g.clusterBytes : runs.totalClusters;
    for (const Extent& e : runs.extents()) {
      if (left == 0 || wanted >= budgetSectors) break;
      const std::uint64_t n = std::min(e.length, left);
      left -= n;
      if (e.sparse()) continue;
      // Decoded inside the volume's clusters, so the sectors cannot wrap.
      // The system files' data sits among the other system files, which the copy reads
      // for themselves: nothing next to it is read along.
      out.push_back({e.start * perCluster, n * perCluster, systemData});
      wanted += n * perCluster;
    }
  }
}

}  // namespace

void PrefetchNtfsMetadata(clNtfsVolume& volume, std::uint64_t budget) {
  const VolumeGeometry& g = volume.geometry();
  const std::uint32_t bps = g.bytesPerSector;
  const std::uint32_t recordBytes = g.mftRecordBytes;
  if (bps == 0 || g.clusterBytes < bps || g.clusterBytes % bps != 0) return;
  clNtfsMetaCache& cache = volume.metaCache;
  budget = cache.Within(budget);
  const clNtfsMetaCache::ReadFn peek = [&volume](std::uint64_t sector, std::span<std::uint8_t> buffer,
                                                 std::uint32_t count) { return volume.PeekMeta(sector, buffer, count); };
  try {
    std::vector<SectorRange> ranges;
    if (!MftRanges(volume, ranges) || !cache.Fill(std::move(ranges), bps, budget, peek)) return;
    ranges.clear();
    // Records that share a sector with others are left to the walks' reads.
    if (cache.HeldBytes() >= budget || recordBytes < bps || recordBytes % bps != 0 || recordBytes > kMaxNtfsRecordBytes) {
      return;
    }
    BlockPtr<std::uint8_t> block = AllocBlock<std::uint8_t>(recordBytes);
    if (!block) return;
    const std::span<std::uint8_t> record(block.get(), recordBytes);
    const std::uint32_t sectors = recordBytes / bps;
    // Packed, what the ranges take is known only once read: the cache's fill stops them.
    const std::uint64_t budgetSectors = cache.Packed() ? ~std::uint64_t{0} : (budget - cache.HeldBytes()) / bps;
    std::uint64_t wanted = 0;
    for (std::uint64_t k = 0; k < volume.source.mftRecordCount && wanted < budgetSectors; ++k) {
      const ExtentMapping m = MapSectorInExtents(g, volume.source.mftExtents, k * sectors);
      // Only records the sweep brought in are looked at: nothing here reads the source.
      if (m.sectors < sectors || m.location == kNoSector || !cache.Read(m.location, record, sectors)) continue;
      if (!ValidateFileRecord(record)) continue;
      IndexRanges(volume, record, k, budgetSectors, wanted, ranges);
    }
    cache.Fill(std::move(ranges), bps, budget, peek);
  } catch (const std::bad_alloc&) {
  }
}
