#include "engine/ntfs/rebuild/ntfs_folders_clone.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "base/arith.h"
#include "base/byte_order.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_boot_fault.h"
#include "engine/ntfs/ntfs_file_name.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_meta_prefetch.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/ntfs_record_fault.h"
#include "engine/ntfs/ntfs_result.h"

namespace {

constexpr std::uint64_t kBootRecord = 7;
constexpr std::uint64_t kBitmapRecord = ntfs::sysrec::kBitmap;
constexpr std::uint64_t kMftRecord = 0;
constexpr std::uint64_t kMirrorRecord = 1;
constexpr std::uint64_t kLogFileRecord = ntfs::sysrec::kLogFile;
constexpr std::uint64_t kRootRecord = 5;
constexpr std::uint64_t kBadClustersRecord = 8;
constexpr std::uint64_t kSystemRecords = 16;

// Record 0 where the boot sector puts it, described; read only after the MFT would not load.
std::string DescribeMftRecord0(clCloneDiskDriveRead& source, std::uint64_t mftCluster) {
  const VolumeGeometry& g = source.geometry;
  const std::uint64_t perCluster = g.bytesPerSector == 0 ? 0 : g.clusterBytes / g.bytesPerSector;
  const std::uint32_t sectors = g.bytesPerSector == 0 ? 0 : (g.mftRecordBytes + g.bytesPerSector - 1) / g.bytesPerSector;
  std::vector<std::uint8_t> record;
  try {
    record.assign(std::size_t{sectors} * g.bytesPerSector, 0);
  } catch (const std::bad_alloc&) {
    return "MFT record 0 cannot be read";
  }
  if (sectors == 0 || !source.ReadData(mftCluster * perCluster, record, sectors)) return "MFT record 0 cannot be read";
  record.resize(g.mftRecordBytes);
  return DescribeNtfsRecordBytes(record, 0);
}

}  // namespace

std::uint64_t clNtfsDriveFoldersClone::DestinationVolumeClusters() const {
  const VolumeGeometry& d = process->destination->geometry;
  const std::uint64_t perCluster = d.bytesPerSector == 0 ? 0 : d.clusterBytes / d.bytesPerSector;
  return perCluster == 0 || d.totalSectors == 0 ? 0 : (d.totalSectors - 1) / perCluster;
}

bool clNtfsDriveFoldersClone::SourceIdle() const {
  return !process->snapshotInUse && process->source->DriveLetter() == 0;
}

bool clNtfsDriveFoldersClone::RecordCopied(std::uint64_t record) const {
  return record / 8 < newMftBitmap.size() && (newMftBitmap[record / 8] >> (record % 8) & 1) != 0;
}

void clNtfsDriveFoldersClone::SetRecordCopied(std::uint64_t record) {
  if (record / 8 < newMftBitmap.size()) newMftBitmap[record / 8] |= static_cast<std::uint8_t>(1u << (record % 8));
}

void clNtfsDriveFoldersClone::FreeTables() {
  if (newMft.RecordCount() != 0) lastMftStore = {newMft.PagesRead(), newMft.PagesWritten(), newMft.PeakBytes()};
  newMft.Clear();
  newMftBitmap.clear();
  newMftBitmap.shrink_to_fit();
  fileData.Clear();
  if (process != nullptr) {
    process->clusterBitmap.clear();
    process->clusterBitmap.shrink_to_fit();
  }
}

std::uint32_t clNtfsDriveFoldersClone::CountUsedClusters(std::uint64_t& used) {
  used = 0;
  LoadedFile bitmapFile;
  std::uint32_t r = LoadFile(*volume, kBitmapRecord, bitmapFile);
  NtfsData bitmap;
  // The bitmap's data is file contents, not captured metadata: it is read live, unless
  // nothing changes the volume, when the metadata's read brought it along.
  clNtfsVolume live(volume->source);
  if (r == NTFS_OK) {
    clReadOwnerScope owner(volume->source.readOwner, {ReadOwnerKind::kVolumeBitmap});
    r = ReadAttributeValue(SourceIdle() ? *volume : live, bitmapFile, ntfs::type::kData, u"", bitmap);
  }
  if (r != NTFS_OK) return MapNtfsPrepareResult(r);
  // Bits past the volume's clusters are padding, set by convention; the volume ends where
  // its boot sector says, which is short of the partition's end (a full volume would
  // otherwise count the padding of its last cluster as used and no longer fit).
  const clCloneDiskDriveRead& source = *process->source;
  const std::uint64_t perCluster =
      source.geometry.bytesPerSector == 0 ? 0 : source.geometry.clusterBytes / source.geometry.bytesPerSector;
  std::uint64_t clusters = std::min<std::uint64_t>(volume->VolumeClusters(), std::uint64_t{bitmap.size} * 8);
  if (perCluster != 0) clusters = std::min(clusters, le64(source.bootSector, bootsec::kNtfsTotalSectors) / perCluster);
  const std::span<const std::uint8_t> bits = bitmap.bytes();
  for (std::uint64_t k = 0; k < clusters / 8; ++k) used += static_cast<std::uint64_t>(std::popcount(bits[k]));
  for (std::uint64_t k = clusters / 8 * 8; k < clusters; ++k) used += bits[k / 8] >> (k % 8) & 1;
  return used == 0 ? CLONE_READ_ERROR : CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::Prepare() {
  if (const std::uint32_t bound = CheckBoundChannels(); bound != CLONE_OK) return bound;
  clCloneDiskDriveRead& source = *process->source;
  clFixedDiskDriveWrite& destination = *process->destination;
  FreeTables();
  if (le64(source.bootSector, bootsec::kMftCluster) == ~std::uint64_t{0}) return CLONE_BAD_ARGUMENT;
  NtfsBootFacts facts;
  const std::uint32_t loaded = LoadNtfsGeometry(source.bootSector, source.geometry, &facts);
  if (loaded != CLONE_OK) {
    const std::string why =
        DescribeNtfsBootFault(source.bootSector, source.geometry.bytesPerSector, source.geometry.totalSectors);
    process->NoteFault(why.empty() ? "the boot sector describes no usable NTFS layout" : why);
    return loaded;
  }
  sourceMftCluster = facts.mftCluster;
  std::uint32_t r = LoadMftExtents(source, sourceMftCluster);
  if (r != NTFS_OK) {
    if (r != NTFS_NO_MEMORY) {
      process->NoteFault("the MFT cannot be located: " + DescribeMftRecord0(source, sourceMftCluster) +
                         " or its data attribute's run list is broken");
    }
    return MapNtfsPrepareResult(r);
  }
  try {
    volume = std::make_unique<clNtfsProcessVolume>(*process, source);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  volume->metaCache.Share(process->metaBudget);
  volume->metaCache.PackFromNow();
  // Read before anything else of the volume, so that the records, the bitmap and the
  // indexes this and both walks need come in one forward sweep.
  if (SourceIdle()) PrefetchNtfsMetadata(*volume, kMetaCacheBytes);
  const VolumeGeometry& s = source.geometry;
  // The few records read here are read alone: the walks' sweep reads the MFT whole, and a
  // window read ahead now would be read twice.
  volume->mftReadAhead.off = true;
  // The MFT goes to one place; when its data continues in extension records (the
  // channel's extents cover every part), each part keeps its VCNs there.
  RecordHolder record0;
  r = ReadMftRecord(*volume, kMftRecord, record0);
  if (r != NTFS_OK) return MapNtfsPrepareResult(r);
  NtfsAttribute data;
  if (FindNonResident(record0.bytes(), ntfs::type::kData, u"", data) != NTFS_OK) return CLONE_READ_ERROR;
  if (!data.hasClusters() || data.allocatedSize() % s.clusterBytes != 0) return CLONE_FORMAT_ERROR;
  sourceMftClusters = data.allocatedSize() / s.clusterBytes;
  mftSplit = data.highestVcn() + 1 != sourceMftClusters;
  if (mftSplit && source.mftExtents.totalClusters != sourceMftClusters) return CLONE_FORMAT_ERROR;

  std::uint64_t used = 0;
  r = CountUsedClusters(used);
  if (r != CLONE_OK) {
    if (r != CLONE_NO_MEMORY) process->NoteFault("the volume bitmap ($Bitmap) cannot be read or marks nothing used");
    return r;
  }

  VolumeGeometry& d = destination.geometry;
  d.clusterBytes = s.clusterBytes;
  if (!PlanNtfsGeometry(d)) return CLONE_BAD_ARGUMENT;
  // Attributes keep their VCNs and raw index blocks keep their size, so both volumes
  // need the same clusters and index records.
  if (d.clusterBytes != s.clusterBytes || d.indexRecordBytes != s.indexRecordBytes) return CLONE_BAD_ARGUMENT;
  // Parts that keep their VCNs need records of the same size.
  if (mftSplit && d.mftRecordBytes != s.mftRecordBytes) return CLONE_FORMAT_ERROR;
  if (used > DestinationVolumeClusters()) return CLONE_BAD_ARGUMENT;
  destination.usedClusters = static_cast<std::uint32_t>(std::min<std::uint64_t>(used, 0xFFFFFFFF));
  usedClusters = used;
  if (const std::uint32_t walked = DryWalk(); walked != CLONE_OK) {
    volume->metaCache.Clear();
    return walked;
  }
  if (!destination.InvalidateBootSector()) return CLONE_WRITE_ERROR;
  AddReadTotal(process->step, used * s.clusterBytes);
  AddWriteTotal(process->step, used * d.clusterBytes);
  return CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::Run() {
  const std::uint32_t r = RunWalk();
  if (volume) volume->metaCache.Clear();
  return r;
}

std::uint32_t clNtfsDriveFoldersClone::PrepareRebuild() {
  const VolumeGeometry& d = process->destination->geometry;
  const std::uint64_t clusterBytes = d.clusterBytes;
  const std::uint64_t volumeClusters = DestinationVolumeClusters();
  if (clusterBytes == 0 || volumeClusters == 0 || d.mftRecordBytes == 0) return CLONE_BAD_ARGUMENT;

  const std::uint64_t bitmapBytes = RoundUp64(CeilDiv64(volumeClusters, 8), 8);
  bitmapClusters = CeilDiv64(bitmapBytes, clusterBytes);
  if (bitmapBytes > 0xFFFFFFFF ||
      !AssignZeros(process->clusterBitmap, bitmapClusters * clusterBytes, kMaxNtfsBufferBytes)) {
    return CLONE_NO_MEMORY;
  }
  process->clusterBitmapBytes = static_cast<std::uint32_t>(bitmapBytes);
  for (std::uint64_t k = volumeClusters; k < bitmapBytes * 8; ++k) {
    process->clusterBitmap[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  }

  const std::uint64_t records = process->source->mftRecordCount;
  mftClusters = CeilDiv64(records * d.mftRecordBytes, clusterBytes);
  // Every part's VCNs must find their clusters in the new MFT.
  if (mftSplit) mftClusters = std::max(mftClusters, sourceMftClusters);
  newRecordCount = mftClusters * clusterBytes / d.mftRecordBytes;
  mftBitmapBytes = RoundUp64(CeilDiv64(newRecordCount, 8), 8);
  mftBitmapClusters = CeilDiv64(mftBitmapBytes, clusterBytes);
  if (!AssignZeros(newMftBitmap, mftBitmapClusters * clusterBytes, kMaxNtfsBufferBytes)) return CLONE_NO_MEMORY;
  // The system files stay in memory, and with them the records the mirror repeats.
  const std::uint64_t mirrorBytes =
      CeilDiv64(std::max<std::uint64_t>(4ull * d.mftRecordBytes, clusterBytes), clusterBytes) * clusterBytes;
  return newMft.Start(newRecordCount, d.mftRecordBytes, d.bytesPerSector, mftClusters * clusterBytes,
                      std::max(kSystemRecords, mirrorBytes / d.mftRecordBytes), mftStoreBytes);
}

std::uint32_t clNtfsDriveFoldersClone::NewRecords(const LoadedFile& file, clMftRecordPins& out) {
  out.Release();
  {
    for (std::uint32_t i = 0; i <= file.extensions.size(); ++i) {
      const std::uint64_t number = i == 0 ? file.number : ntfs::RecordNumberOf(file.extensionReferences[i - 1]);
      if (number >= newRecordCount) return CLONE_FORMAT_ERROR;
      const std::uint32_t pinned = out.Add(newMft, number, true);
      if (pinned != CLONE_OK) return pinned;
      const std::span<std::uint8_t> record = out[i];
      const std::span<const std::uint8_t> from = file.Record(i);
      EmptyMftRecord(record, number);
      std::memcpy(record.data() + ntfs::mft::kLogSequence, from.data() + ntfs::mft::kLogSequence, 8);
      const std::uint16_t sequence = le16(from, ntfs::mft::kSequence);
      put16(record, ntfs::mft::kSequence, sequence);
      put16(record, ntfs::mft::kLinkCount, le16(from, ntfs::mft::kLinkCount));
      put16(record, ntfs::mft::kFlags, le16(from, ntfs::mft::kFlags));
      put64(record, ntfs::mft::kBaseReference, le64(from, ntfs::mft::kBaseReference));
      put16(record, ntfs::mft::kNextAttributeId, le16(from, ntfs::mft::kNextAttributeId));
      put16(record, ntfs::mft::kInitUsOffset, sequence != 0 ? sequence : 1);
    }
  }
  return CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::CopyAttributes(const LoadedFile& file,
                                                      const clMftRecordPins& records,
                                                      Handler handler, const RebuiltIndex* index) {
  if (records.size() != file.extensions.size() + 1) return CLONE_BAD_ARGUMENT;
  for (std::uint32_t i = 0; i < records.size(); ++i) {
    const std::span<std::uint8_t> to = records[i];
    attributeRecord = le32(to, ntfs::mft::kRecordNumber);
    SetRecordCopied(attributeRecord);
    NtfsAttributeWalk walk(file.Record(i));
    const std::uint32_t limit = static_cast<std::uint32_t>(to.size()) - ntfs::attr::kEndMarkerBytes;
    std::uint32_t at = le16(to, ntfs::mft::kFirstAttribute);
    NtfsAttribute attribute;
    while (walk.Next(attribute)) {
      const std::uint32_t length = attribute.length();
      if (length % ntfs::attr::kAlign != 0) return CLONE_READ_ERROR;
      if (at > limit || length > limit - at) return CLONE_WRITE_ERROR;
      std::memcpy(to.data() + at, attribute.bytes().data(), length);
      AttributeSlot slot{to.subspan(at, limit - at), length};
      std::uint32_t r;
      const bool indexPart = index != nullptr && attribute.NameIs(index->name);
      if (indexPart && attribute.type() == ntfs::type::kIndexRoot && !attribute.nonResident()) {
        r = RebuildIndexRoot(*index, slot);
      } else if (indexPart && index->blockCount != 0 && attribute.type() == ntfs::type::kIndexAllocation) {
        r = RelocateIndexAllocation(*index, slot);
      } else if (indexPart && index->blockCount != 0 && attribute.type() == ntfs::type::kBitmap) {
        r = RebuildIndexBitmap(*index, slot);
      } else {
        r = HandleAttribute(handler, slot);
      }
      if (r != CLONE_OK) return r;
      // A handler that grew the attribute had to stay within its room.
      if (slot.length == 0 || slot.length > slot.room.size()) return CLONE_WRITE_ERROR;
      at += slot.length;
    }
    if (walk.result() != NTFS_OK) return CLONE_READ_ERROR;
    put32(to, at, ntfs::attr::kEnd);
    put32(to, at + 4u, 0);
    put32(to, ntfs::mft::kBytesInUse, at + ntfs::attr::kEndMarkerBytes);
  }
  return CLONE_OK;
}

std::uint32_t clNtfsDriveFoldersClone::CopySystemFile(std::uint64_t record, Handler handler) {
  LoadedFile file;
  const std::uint32_t loaded = LoadFile(*volume, record, file);
  if (loaded != NTFS_OK) {
    if (loaded != NTFS_NO_MEMORY) process->NoteFault(DescribeNtfsRecordFault(*process->source, record));
    return MapNtfsResult(loaded);
  }
  for (const LoadedAttribute& a : file.attributes) {
    NtfsFileName name;
    if (a.attribute.type() != ntfs::type::kFileName || a.attribute.nonResident() ||
        !ParseFileName(a.attribute.value(), name)) {
      continue;
    }
    if (name.parent == rootReference && name.nameSpace != ntfs::fname::kDosNamespace) {
      std::size_t end = 0;
      const std::uint32_t placed = PlacePathName(rootEnd, name.name, false, kNtfsPathChars, end);
      if (placed != CLONE_OK) return placed;
      break;
    }
  }
  clMftRecordPins records;
  const std::uint32_t r = NewRecords(file, records);
  return r != CLONE_OK ? r : CopyAttributes(file, records, handler);
}

void clNtfsDriveFoldersClone::CopyRemainingSystemFiles() {
  for (std::uint64_t k = 0; k < kSystemRecords && k < newRecordCount; ++k) {
    if (RecordCopied(k)) continue;
    LoadedFile file;
    if (LoadFile(*volume, k, file) != NTFS_OK) continue;
    clMftRecordPins records;
    if (NewRecords(file, records) != CLONE_OK) continue;
    if (CopyAttributes(file, records, Handler::Generic) == CLONE_OK) continue;
    // A half-copied record would be worse than none.
    for (const std::span<std::uint8_t> record : records) {
      const std::uint32_t number = le32(record, ntfs::mft::kRecordNumber);
      EmptyMftRecord(record, number);
      newMftBitmap[number / 8] &= static_cast<std::uint8_t>(~(1u << (number % 8)));
    }
  }
}

std::uint32_t clNtfsDriveFoldersClone::Walk() {
  if (!volume) return CLONE_BAD_ARGUMENT;
  std::uint32_t r = CLONE_OK;
  // A mounted volume may have changed since Prepare counted it (the check's walk follows
  // at once); an image or an idle disk has not, and its bitmap is not read again.
  if (!process->dryRun && !SourceIdle()) {
    std::uint64_t used = 0;
    r = CountUsedClusters(used);
    if (r != CLONE_OK) return r;
    const std::uint64_t change = (used - usedClusters) * process->source->geometry.clusterBytes;
    AddReadTotal(process->step, change);
    AddWriteTotal(process->step, change);
    usedClusters = used;
  }

  // Each walk of a mounted source reads a snapshot of its own, so what an earlier walk
  // cached is not this one's metadata; an image or an idle disk is read once for all.
  if (process->snapshotInUse) {
    volume->metaCache.Clear();
  } else if (volume->metaCache.HeldBytes() == 0) {
    PrefetchNtfsMetadata(*volume, kMetaCacheBytes);
  }
  volume->mftReadAhead.off = false;
  objIdReference = kNoReference;
  depth = 0;
  leftOut.clear();
  fileData.Clear();
  r = PrepareRebuild();
  if (r != CLONE_OK) return r;
  nextFreeCluster = 0;
  r = StartPath(kNtfsPathChars);
  if (r != CLONE_OK) return r;
  rootEnd = process->source->pathBuffer.size();
  StartStep(process->step);

  LoadedFile root;
  r = LoadFile(*volume, kRootRecord, root);
  if (r != NTFS_OK) {
    if (r != NTFS_NO_MEMORY) process->NoteFault(DescribeNtfsRecordFault(*process->source, kRootRecord) + " (the root folder)");
    return MapNtfsResult(r);
  }
  rootReference = root.reference;
  clMftRecordPins rootRecords;
  r = NewRecords(root, rootRecords);
  if (r == CLONE_OK) r = CopySystemFile(kBootRecord, Handler::Generic);
  if (r == CLONE_OK) r = CopySystemFile(kBitmapRecord, Handler::Bitmap);
  if (r == CLONE_OK) r = CopySystemFile(kMftRecord, Handler::Mft);
  if (r == CLONE_OK) {
    // From here on the new MFT has its clusters, and its pages may go there.
    mftChannel.Bind(process, mftCluster, mftClusters, process->destination->geometry.clusterBytes, process->step);
    newMft.Place(&mftChannel, process->dryRun);
  }
  if (r == CLONE_OK) r = CopySystemFile(kMirrorRecord, Handler::Mirror);
  if (r == CLONE_OK) r = CopySystemFile(kLogFileRecord, Handler::LogFile);
  if (r != CLONE_OK) return Failed(r);
  SetRecordCopied(kBadClustersRecord);
  r = CopyDirectoryIndex(root, rootRecords, rootEnd, IndexKind::Directory);
  if (r == CLONE_OK) r = CopySystemFile(kBadClustersRecord, Handler::BadClusters);
  if (r != CLONE_OK) return Failed(r);
  CopyRemainingSystemFiles();
  r = CopyObjectIdIndex();
  if (r == CLONE_OK) r = FindUnlistedFile();
  if (r != CLONE_OK) return Failed(r);
  // The names in left-out folders are the last metadata read (attribute lists among it);
  // after them the data's batch takes the cache's place.
  r = DropNamesInLeftOutFolders();
  if (r != CLONE_OK) return Failed(r);
  if (!process->dryRun) volume->metaCache.Clear();
  r = fileData.Run(*process, process->step);
  if (r != CLONE_OK) return Failed(r);
  return WriteMetadata();
}
