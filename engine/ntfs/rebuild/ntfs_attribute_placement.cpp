// Where the attributes of the files go on the destination: generic relocation of
// non-resident attributes and the placement of the system files' own structures.
#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>
#include <new>

#include "base/arith.h"
#include "base/byte_order.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"
#include "engine/ntfs/ntfs_index_layout.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_log_file.h"
#include "engine/ntfs/ntfs_log_layout.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_run_list.h"

namespace {

bool IsUnnamedNonResident(const NtfsAttribute& a, std::uint32_t type) {
  return a.type() == type && a.nonResident() && a.NameIs(u"");
}

// A log that holds no records yet (its buffer page all 0xFF, as a clean unmount or a
// fresh format leaves it) has nothing to bring up to date; its restart pages must still
// be restart pages, or emptied too.
bool IsEmptyLog(std::span<const std::uint8_t> log) {
  namespace lf = ntfs::logfile;
  if (log.size() < lf::kPatchedBytes) return false;
  const auto erased = [&](std::size_t at) {
    const auto page = log.subspan(at, lf::kPageBytes);
    return std::all_of(page.begin(), page.end(), [](std::uint8_t b) { return b == 0xFF; });
  };
  if (!erased(lf::kBufferPage1)) return false;
  for (const std::size_t restart : {lf::kRestartPage1, lf::kRestartPage2}) {
    if (!erased(restart) && !std::equal(log.begin() + restart, log.begin() + restart + 4, "RSTR")) return false;
  }
  return true;
}

std::uint32_t SlotLength(std::span<const std::uint8_t> room) { return le32(room, ntfs::attr::kLength); }

}  // namespace

bool PlanDestinationExtents(const ExtentList& source, std::uint64_t start, ExtentList& out) {
  out.Clear();
  std::vector<Extent> runs;
  try {
    std::uint64_t next = start;
    for (const Extent& e : source.extents()) {
      Extent* last = runs.empty() ? nullptr : &runs.back();
      if (e.sparse()) {
        if (last != nullptr && last->sparse()) {
          last->length += e.length;
        } else {
          runs.push_back({e.length, kSparseStart});
        }
        continue;
      }
      if (last != nullptr && !last->sparse() && last->start + last->length == next) {
        last->length += e.length;
      } else {
        runs.push_back({e.length, next});
      }
      next += e.length;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (runs.size() > 0xFFFFFFFF || !out.Allocate(static_cast<std::uint32_t>(runs.size()))) return false;
  for (const Extent& e : runs) {
    if (!out.Add(e.start, e.length)) {
      out.Clear();
      return false;
    }
  }
  out.byteLength = source.byteLength;
  return true;
}

void clNtfsDriveFoldersClone::MarkClusters(std::uint64_t first, std::uint64_t count) {
  std::vector<std::uint8_t>& bitmap = process->clusterBitmap;
  for (std::uint64_t k = first; k < first + count && k / 8 < bitmap.size(); ++k) {
    bitmap[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  }
}

std::uint32_t clNtfsDriveFoldersClone::TakeClusters(std::uint64_t count, std::uint64_t& first) {
  const std::uint64_t clusters = DestinationVolumeClusters();
  if (nextFreeCluster > clusters || count > clusters - nextFreeCluster) return CLONE_WRITE_ERROR;
  first = nextFreeCluster;
  MarkClusters(first, count);
  nextFreeCluster += count;
  return CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::HandleAttribute(Handler handler, AttributeSlot& slot) {
  switch (handler) {
    case Handler::Generic: return RelocateGeneric(slot);
    case Handler::Bitmap: return PlaceBitmap(slot);
    case Handler::Mft: return PlaceMft(slot);
    case Handler::Mirror: return PlaceMftMirror(slot);
    case Handler::LogFile: return PlaceLogFile(slot);
    case Handler::BadClusters: return PlaceBadClusters(slot);
  }
  return CLONE_BAD_ARGUMENT;
}

std::uint32_t clNtfsDriveFoldersClone::RelocateGeneric(AttributeSlot& slot) {
  NtfsAttribute a;
  if (!NtfsAttribute::Parse(slot.bytes(), a)) return CLONE_READ_ERROR;
  if (a.nonResident()) return RelocateAttribute(slot);
  if (a.type() == ntfs::type::kIndexRoot) {
    const std::span<std::uint8_t> value = a.value();
    if (value.size() < ntfs::iroot::kHeader) return CLONE_FORMAT_ERROR;
    const VolumeGeometry& d = process->destination->geometry;
    put32(value, ntfs::iroot::kRecordBytes, d.indexRecordBytes);
    value[ntfs::iroot::kClustersPerRecord] = IndexClustersPerRecord(d.indexRecordBytes, d.clusterBytes);
  }
  return CLONE_OK;
}

void clNtfsDriveFoldersClone::NoteRunListFault(const NtfsAttribute& attribute) {
  char type[16];
  std::snprintf(type, sizeof type, "0x%X", attribute.type());
  process->NoteFault(std::string("the run list of attribute ") + type + " in MFT record " +
                     std::to_string(attributeRecord) + " (" + process->PathText() + ") is broken");
}

std::uint32_t clNtfsDriveFoldersClone::RelocateAttribute(AttributeSlot& slot) {
  NtfsAttribute a;
  if (!NtfsAttribute::Parse(slot.bytes(), a) || !a.nonResident()) return CLONE_READ_ERROR;
  ExtentList source;
  std::uint32_t r = DecodeRunList(a, volume->VolumeClusters(), source);
  if (r == NTFS_NO_MEMORY) return CLONE_NO_MEMORY;
  if (r != NTFS_OK) {
    NoteRunListFault(a);
    return CLONE_READ_ERROR;
  }
  ExtentList destination;
  if (!PlanDestinationExtents(source, nextFreeCluster, destination)) return CLONE_NO_MEMORY;
  std::uint64_t dataClusters = 0;
  for (const Extent& e : destination.extents()) dataClusters += e.sparse() ? 0 : e.length;
  // The new run list may be longer than the old one; it must still fit the record.
  const std::uint64_t length = EncodedAttributeLength(a, destination);
  if (length == 0 || length > slot.room.size()) return CLONE_WRITE_ERROR;
  const std::uint64_t clusters = DestinationVolumeClusters();
  if (nextFreeCluster > clusters || dataClusters > clusters - nextFreeCluster) return CLONE_WRITE_ERROR;
  if (destination.count() != 0) {
    // File contents wait for the forward pass; other structures, which later steps may
    // still rewrite in place, are copied now. The dock copies by itself.
    r = CLONE_BAD_ARGUMENT;
    if (a.type() == ntfs::type::kData && !process->CanCopyDirect()) {
      if (!fileData.SetOwner({ReadOwnerKind::kFileData}, process->source->pathBuffer, process->WantsLossOwners())) {
        return CLONE_NO_MEMORY;
      }
      r = fileData.AddExtents(process->source->geometry, process->destination->geometry, source, destination);
      if (r == CLONE_NO_MEMORY) return r;
    }
    if (r != CLONE_OK) {
      clReadOwnerScope owner(process->source->readOwner,
                             {a.type() == ntfs::type::kData ? ReadOwnerKind::kFileData : ReadOwnerKind::kMetadata});
      r = process->CopyByExtents(source, destination);
    }
    if (r != CLONE_OK) return r;
  }
  std::uint64_t first = 0;
  r = TakeClusters(dataClusters, first);
  if (r != CLONE_OK) return r;
  if (!EncodeRunList(destination, slot.room)) return CLONE_WRITE_ERROR;
  slot.length = SlotLength(slot.room);
  return CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::PlaceBitmap(AttributeSlot& slot) {
  NtfsAttribute a;
  if (!NtfsAttribute::Parse(slot.bytes(), a)) return CLONE_READ_ERROR;
  const std::uint32_t clusterBytes = process->destination->geometry.clusterBytes;
  if (IsUnnamedNonResident(a, ntfs::type::kData)) {
    // The data is the new bitmap, written at the end.
    const std::uint32_t r = TakeClusters(bitmapClusters, bitmapCluster);
    if (r != CLONE_OK) return r;
    if (!RemapToSingleRun(slot.room, clusterBytes, bitmapCluster, process->clusterBitmapBytes)) {
      return CLONE_WRITE_ERROR;
    }
    slot.length = SlotLength(slot.room);
    return CLONE_OK;
  }
  if (a.type() == ntfs::type::kFileName && !a.nonResident()) {
    const std::span<std::uint8_t> value = a.value();
    if (value.size() >= ntfs::fname::kRealSize + 8) {
      put64(value, ntfs::fname::kAllocatedSize, bitmapClusters * clusterBytes);
      put64(value, ntfs::fname::kRealSize, process->clusterBitmapBytes);
    }
    return CLONE_OK;
  }
  return a.nonResident() ? RelocateAttribute(slot) : CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::PlaceMft(AttributeSlot& slot) {
  NtfsAttribute a;
  if (!NtfsAttribute::Parse(slot.bytes(), a)) return CLONE_READ_ERROR;
  const std::uint32_t clusterBytes = process->destination->geometry.clusterBytes;
  if (IsUnnamedNonResident(a, ntfs::type::kData)) {
    // Read before the remap below rewrites them.
    const std::uint64_t lowest = a.lowestVcn(), highest = a.highestVcn();
    const bool hasClusters = a.hasClusters();
    if (lowest == 0) {
      const std::uint32_t r = TakeClusters(mftClusters, mftCluster);
      if (r != CLONE_OK) return r;
      if (!RemapToSingleRun(slot.room, clusterBytes, mftCluster, mftClusters * clusterBytes)) {
        return CLONE_WRITE_ERROR;
      }
      slot.length = SlotLength(slot.room);
      if (!mftSplit) return CLONE_OK;
    }
    // A part of an MFT whose data continues elsewhere: its own VCNs, at their place in
    // the new MFT (the first part, placed before the others, keeps the sizes).
    if (!mftSplit || !hasClusters || highest >= mftClusters || lowest > highest) return CLONE_FORMAT_ERROR;
    ExtentList run;
    if (!run.Allocate(1) || !run.Add(mftCluster + lowest, highest - lowest + 1)) return CLONE_NO_MEMORY;
    NtfsAttribute placed;
    if (!NtfsAttribute::Parse(slot.bytes(), placed)) return CLONE_WRITE_ERROR;
    const std::uint64_t length = EncodedAttributeLength(placed, run);
    if (length == 0 || length > slot.room.size() || !EncodeRunList(run, slot.room)) return CLONE_WRITE_ERROR;
    put64(slot.room, ntfs::attr::kLowestVcn, lowest);
    put64(slot.room, ntfs::attr::kHighestVcn, highest);
    slot.length = SlotLength(slot.room);
    return CLONE_OK;
  }
  if (a.type() == ntfs::type::kBitmap && a.NameIs(u"")) {
    // A resident MFT bitmap has no room for the rebuilt one.
    if (!a.nonResident() || a.lowestVcn() != 0) return CLONE_FORMAT_ERROR;
    const std::uint32_t r = TakeClusters(mftBitmapClusters, mftBitmapCluster);
    if (r != CLONE_OK) return r;
    if (!RemapToSingleRun(slot.room, clusterBytes, mftBitmapCluster, mftBitmapBytes)) return CLONE_WRITE_ERROR;
    slot.length = SlotLength(slot.room);
    return CLONE_OK;
  }
  return a.nonResident() ? RelocateAttribute(slot) : CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::PlaceMftMirror(AttributeSlot& slot) {
  NtfsAttribute a;
  if (!NtfsAttribute::Parse(slot.bytes(), a)) return CLONE_READ_ERROR;
  const VolumeGeometry& d = process->destination->geometry;
  if (IsUnnamedNonResident(a, ntfs::type::kData)) {
    const std::uint64_t bytes = std::max<std::uint64_t>(4ull * d.mftRecordBytes, d.clusterBytes);
    mirrorClusters = CeilDiv64(bytes, d.clusterBytes);
    // The mirror is the MFT's first clusters.
    if (mirrorClusters > mftClusters) return CLONE_FORMAT_ERROR;
    const std::uint32_t r = TakeClusters(mirrorClusters, mirrorCluster);
    if (r != CLONE_OK) return r;
    if (!RemapToSingleRun(slot.room, d.clusterBytes, mirrorCluster, bytes)) return CLONE_WRITE_ERROR;
    slot.length = SlotLength(slot.room);
    return CLONE_OK;
  }
  return a.nonResident() ? RelocateAttribute(slot) : CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::PlaceLogFile(AttributeSlot& slot) {
  NtfsAttribute a;
  if (!NtfsAttribute::Parse(slot.bytes(), a)) return CLONE_READ_ERROR;
  if (!IsUnnamedNonResident(a, ntfs::type::kData)) return a.nonResident() ? RelocateAttribute(slot) : CLONE_OK;
  const std::uint32_t clusterBytes = process->destination->geometry.clusterBytes;
  ExtentList extents;
  std::uint32_t r = DecodeRunList(a, volume->VolumeClusters(), extents);
  if (r == NTFS_NO_MEMORY) return CLONE_NO_MEMORY;
  if (r != NTFS_OK) NoteRunListFault(a);
  if (r != NTFS_OK || a.lowestVcn() != 0 || a.dataSize() == 0) return CLONE_FORMAT_ERROR;
  const std::uint64_t size = a.dataSize();
  const std::uint64_t clusters = CeilDiv64(size, clusterBytes);
  if (clusters > kMaxNtfsBufferBytes / clusterBytes) return CLONE_NO_MEMORY;
  NtfsData log;
  // The log's contents are not part of the captured metadata: read them live. The check
  // reads only the pages the patch looks at.
  const std::uint64_t wanted = process->dryRun ? std::min<std::uint64_t>(size, ntfs::logfile::kPatchedBytes) : size;
  clNtfsVolume live(volume->source);
  clReadOwnerScope owner(process->source->readOwner, {ReadOwnerKind::kMetadata});
  // On an idle volume the check finds those pages in the metadata read ahead.
  r = ReadMetaData(process->dryRun && SourceIdle() ? *volume : live, extents, wanted,
                   CeilDiv64(wanted, clusterBytes) * clusterBytes, log);
  if (r == NTFS_NO_MEMORY) return CLONE_NO_MEMORY;
  if (r == NTFS_INVALID) return CLONE_FORMAT_ERROR;
  if (r != NTFS_OK) return CLONE_READ_ERROR;
  if (!CountRead(process->step, size)) return CLONE_CANCELLED;
  if (!IsEmptyLog(log.bytes()) && PatchLogFileRestart(log.bytes()) != NTFS_OK) {
    process->NoteFault("the log file's ($LogFile) restart area is broken");
    return CLONE_FORMAT_ERROR;
  }
  std::uint64_t first = 0;
  r = TakeClusters(clusters, first);
  if (r != CLONE_OK) return r;
  if (!RemapToSingleRun(slot.room, clusterBytes, first, size)) return CLONE_WRITE_ERROR;
  slot.length = SlotLength(slot.room);
  if (process->dryRun) return CLONE_OK;
  if (!process->WriteDestinationClusters(first, log.all(), clusters, process->step)) return Failed(CLONE_WRITE_ERROR);
  return CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::PlaceBadClusters(AttributeSlot& slot) {
  NtfsAttribute a;
  if (!NtfsAttribute::Parse(slot.bytes(), a)) return CLONE_READ_ERROR;
  if (!a.nonResident()) return CLONE_OK;
  if (a.type() != ntfs::type::kData) return RelocateAttribute(slot);
  const std::uint32_t clusterBytes = process->destination->geometry.clusterBytes;
  if (!RemapToSingleRun(slot.room, clusterBytes, kSparseStart, DestinationVolumeClusters() * clusterBytes)) {
    return CLONE_WRITE_ERROR;
  }
  slot.length = SlotLength(slot.room);
  return CLONE_OK;
}
