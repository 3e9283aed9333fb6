/*
 * Reads MFT records and gathers what belongs to one file: its base record, the extension records
 * named by its attribute list, and the attributes of all of them. Attribute data split over
 * several records is joined back into one extent list by following the VCNs from part to part.
 * Record reads depend on the MFT extents and record count held in the source, so LoadMftExtents
 * must succeed first; it bootstraps them from record 0. A failed file or MFT load leaves an empty
 * result, not a partial one.
 */
#include "engine/ntfs/ntfs_loaded_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <set>

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_record.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_run_list.h"

namespace {

using ntfs::kFixupBlockBytes;
constexpr std::uint16_t kIdentityFlags = ntfs::mft::kFlagInUse | ntfs::mft::kFlagDirectory;

// Index 0 is the base record and k + 1 is extension k. Attributes found before a broken one stay
// in the list, so callers must drop the file when this fails.
std::uint32_t AddAttributes(LoadedFile& file, std::uint32_t index) {
  NtfsAttributeWalk walk(file.Record(index));
  NtfsAttribute attribute;
  while (walk.Next(attribute)) file.attributes.push_back({attribute, index});
  return walk.result();
}

// The references of the attribute list's entries other than the file's own, in order,
// each once.
std::uint32_t ListExtensions(std::span<const std::uint8_t> list, LoadedFile& file) {
  // The set drops repeats while the vector keeps the list's order; a file with several attributes
  // in one extension record names it once per attribute.
  std::set<std::uint64_t> seen;
  std::size_t pos = 0;
  while (pos < list.size()) {
    if (list.size() - pos < ntfs::alist::kMinBytes) return NTFS_INVALID;
    const std::span<const std::uint8_t> entry = list.subspan(pos);
    const std::size_t length = le16(entry, ntfs::alist::kLength);
    // The minimum of 26 also guarantees that the walk moves forward.
    if (length < ntfs::alist::kMinBytes || length > entry.size()) return NTFS_INVALID;
    const std::size_t nameChars = entry[ntfs::alist::kNameLength];
    // Offset 26 with 4 characters ends at 34, so the entry must be at least 34 bytes long. Unnamed
    // entries may carry any offset.
    if (nameChars != 0 && entry[ntfs::alist::kNameOffset] + 2 * nameChars > length) return NTFS_INVALID;
    const std::uint64_t reference = le64(entry, ntfs::alist::kReference);
    if (reference != file.reference && seen.insert(reference).second) file.extensionReferences.push_back(reference);
    pos += length;
  }
  return NTFS_OK;
}

std::uint32_t LoadExtensions(clNtfsVolume& volume, const NtfsAttribute& list, LoadedFile& file) {
  NtfsData data;
  std::span<const std::uint8_t> bytes;
  if (list.nonResident()) {
    // The list must start at VCN 0, since its run list is decoded here alone and no other part
    // could be found before the list is read.
    if (list.lowestVcn() != 0) return NTFS_INVALID;
    // Checked before the read, so a huge size on disk cannot drive a huge allocation.
    if (list.dataSize() > kMaxAttributeListBytes) return NTFS_NO_MEMORY;
    ExtentList extents;
    std::uint32_t r = DecodeRunList(list, volume.VolumeClusters(), extents);
    if (r == NTFS_OK) r = ReadMetaData(volume, extents, list.dataSize(), list.dataSize(), data);
    if (r != NTFS_OK) return r;
    bytes = data.bytes();
  } else {
    bytes = list.value();
  }
  std::uint32_t r = ListExtensions(bytes, file);
  if (r != NTFS_OK) return r;
  const std::span<const std::uint8_t> base = file.base.bytes();
  for (const std::uint64_t reference : file.extensionReferences) {
    RecordHolder holder;
    r = ReadMftRecord(volume, ntfs::RecordNumberOf(reference), holder);
    if (r == NTFS_NOT_FOUND) return NTFS_INVALID;  // the list points outside the MFT
    if (r != NTFS_OK) return r;
    const std::span<const std::uint8_t> record = holder.bytes();
    // An extension record is in use; a directory's need not carry the directory flag
    // (ntfs-3g leaves it off), but a file's never does.
    const std::uint16_t flags = le16(record, ntfs::mft::kFlags);
    // The link must hold both ways: the extension names this base, and the reference worked out
    // from the record equals the listed one, so a record since reused for another file is refused.
    if (le64(record, ntfs::mft::kBaseReference) != file.reference ||
        RecordReference(record, ntfs::RecordNumberOf(reference)) != reference ||
        (flags & ntfs::mft::kFlagInUse) == 0 ||
        ((flags & ntfs::mft::kFlagDirectory) != 0 && (le16(base, ntfs::mft::kFlags) & ntfs::mft::kFlagDirectory) == 0)) {
      return NTFS_INVALID;
    }
    file.extensions.push_back(std::move(holder));
  }
  return NTFS_OK;
}

std::uint32_t LoadRecords(clNtfsVolume& volume, std::uint64_t number, RecordHolder base, LoadedFile& out) {
  const std::span<const std::uint8_t> record = base.bytes();
  // Covers the header up to the record number at bytes 44 to 47, so the reads below stay inside
  // the record.
  if (record.size() < ntfs::mft::kRecordNumber + 4) return NTFS_INVALID;
  const std::uint16_t flags = le16(record, ntfs::mft::kFlags);
  // Free records and extension records are not files of their own, so they count as not found, not
  // as damage.
  if ((flags & ntfs::mft::kFlagInUse) == 0 || le64(record, ntfs::mft::kBaseReference) != 0) return NTFS_NOT_FOUND;
  // A record that names another number than the one it was found under would hand out
  // references to the wrong file.
  if (le16(record, ntfs::rec::kUpdateSeqOffset) >= ntfs::mft::kRecordNumberUsOffset &&
      le32(record, ntfs::mft::kRecordNumber) != number) {
    return NTFS_INVALID;
  }
  out.number = number;
  out.reference = RecordReference(record, number);
  out.base = std::move(base);
  std::uint32_t r = AddAttributes(out, 0);
  if (r != NTFS_OK) return r;
  const NtfsAttribute* list = nullptr;
  for (const LoadedAttribute& a : out.attributes) {
    if (a.attribute.type() == ntfs::type::kAttributeList) {
      list = &a.attribute;
      break;
    }
  }
  if (list == nullptr) return NTFS_OK;
  const NtfsAttribute listCopy = *list;  // attributes grows below
  r = LoadExtensions(volume, listCopy, out);
  // Runs after all extensions are loaded; the base's attributes, already added, stay ahead of
  // theirs, so lookups that take the first match see the base first.
  for (std::uint32_t k = 0; r == NTFS_OK && k < out.extensions.size(); ++k) r = AddAttributes(out, k + 1);
  return r;
}

}  // namespace

RecordHolder RecordHolder::Own(BlockPtr<std::uint8_t> block, std::uint32_t size) {
  RecordHolder h;
  h.data_ = block.get();
  h.size_ = h.data_ != nullptr ? size : 0;
  h.block_ = std::move(block);
  return h;
}

// No block is kept, so the caller's memory must outlive the holder and everything that points into
// it.
RecordHolder RecordHolder::Borrow(std::span<std::uint8_t> bytes) {
  RecordHolder h;
  h.data_ = bytes.data();
  h.size_ = static_cast<std::uint32_t>(bytes.size());
  return h;
}

// Reduced to the in-use and directory bits; a file without a base record gives 0.
std::uint16_t LoadedFile::flags() const {
  const std::span<const std::uint8_t> record = base.bytes();
  return record.size() > ntfs::mft::kFlags + 1 ? le16(record, ntfs::mft::kFlags) & kIdentityFlags : 0;
}

std::uint32_t ReadMftRecord(clNtfsVolume& volume, std::uint64_t number, RecordHolder& out) {
  out = RecordHolder{};
  const VolumeGeometry& g = volume.geometry();
  const std::uint32_t recordBytes = g.mftRecordBytes;
  const std::uint32_t bps = g.bytesPerSector;
  if (number >= volume.source.mftRecordCount) return NTFS_NOT_FOUND;
  if (bps == 0 || recordBytes < kFixupBlockBytes || recordBytes % kFixupBlockBytes != 0 ||
      recordBytes > kMaxNtfsRecordBytes) {
    return NTFS_INVALID;
  }
  const std::uint64_t at = number * recordBytes;  // number < 2^32, so no wrap
  const std::uint64_t first = at / bps;
  const std::uint32_t within = static_cast<std::uint32_t>(at % bps);
  // Sectors touched, rounded up. With 1024-byte records, record 5 starts at byte 5120: on 512-byte
  // sectors that is sectors 10 and 11, on 4096-byte sectors it is 1024 bytes into sector 1.
  const std::uint32_t sectors = (within + recordBytes + bps - 1) / bps;
  BlockPtr<std::uint8_t> record = AllocBlock<std::uint8_t>(recordBytes);
  if (!record) return NTFS_NO_MEMORY;
  const std::span<std::uint8_t> bytes(record.get(), recordBytes);
  // Whole sectors can land straight in the record's buffer; otherwise the surrounding sectors go
  // to a staging buffer and the record is cut out of them.
  if (within == 0 && recordBytes % bps == 0) {
    if (!ReadMftSectors(volume, bytes, first, sectors)) return NTFS_READ_FAILED;
  } else {
    BlockPtr<std::uint8_t> staging = AllocBlock<std::uint8_t>(std::uint64_t{sectors} * bps);
    if (!staging) return NTFS_NO_MEMORY;
    const std::span<std::uint8_t> s(staging.get(), std::size_t{sectors} * bps);
    if (!ReadMftSectors(volume, s, first, sectors)) return NTFS_READ_FAILED;
    std::memcpy(bytes.data(), s.data() + within, recordBytes);
  }
  if (!ValidateFileRecord(bytes)) return NTFS_INVALID;
  out = RecordHolder::Own(std::move(record), recordBytes);
  return NTFS_OK;
}

// Takes over a base record that is already read. Growing the vectors and the set can throw, which
// is turned into a status here, and a half-loaded file is thrown away.
std::uint32_t LoadFileRecords(clNtfsVolume& volume, std::uint64_t number, RecordHolder base, LoadedFile& out) {
  out = LoadedFile{};
  std::uint32_t r;
  try {
    r = LoadRecords(volume, number, std::move(base), out);
  } catch (const std::bad_alloc&) {
    r = NTFS_NO_MEMORY;
  }
  if (r != NTFS_OK) out = LoadedFile{};
  return r;
}

std::uint32_t LoadFile(clNtfsVolume& volume, std::uint64_t number, LoadedFile& out) {
  out = LoadedFile{};
  RecordHolder base;
  const std::uint32_t r = ReadMftRecord(volume, number, base);
  if (r != NTFS_OK) return r;
  return LoadFileRecords(volume, number, std::move(base), out);
}

// Finds the non-resident part that starts exactly at lowestVcn. The pointer leads into
// file.attributes and is good only while that vector is unchanged.
const NtfsAttribute* FindPart(const LoadedFile& file, std::uint32_t type, std::u16string_view name,
                              std::uint64_t lowestVcn) {
  for (const LoadedAttribute& a : file.attributes) {
    const NtfsAttribute& x = a.attribute;
    if (x.type() == type && x.nonResident() && x.lowestVcn() == lowestVcn && x.NameIs(name)) return &x;
  }
  return nullptr;
}

// Unlike FindPart this accepts resident attributes and returns the first match, whichever part of
// a split attribute that is.
const NtfsAttribute* FindNamed(const LoadedFile& file, std::uint32_t type, std::u16string_view name) {
  for (const LoadedAttribute& a : file.attributes) {
    if (a.attribute.type() == type && a.attribute.NameIs(name)) return &a.attribute;
  }
  return nullptr;
}

namespace {

std::uint32_t CollectParts(const LoadedFile& file, std::uint32_t type, std::u16string_view name,
                           std::uint32_t clusterBytes, std::uint64_t volumeClusters, ExtentList& out) {
  out.Clear();
  const NtfsAttribute* first = FindPart(file, type, name, 0);
  if (first == nullptr || clusterBytes == 0) return NTFS_INVALID;
  const std::uint64_t allocated = first->allocatedSize();
  if (first->dataSize() > allocated) return NTFS_INVALID;
  if (allocated == 0 && !first->hasClusters()) return out.Allocate(0) ? NTFS_OK : NTFS_NO_MEMORY;
  if (allocated == 0 || !first->hasClusters() || allocated % clusterBytes != 0) return NTFS_INVALID;
  const std::uint64_t needed = allocated / clusterBytes;
  if (needed > ntfs::attr::kVcnLimit) return NTFS_INVALID;

  std::vector<ExtentList> parts;
  std::uint64_t count = 0;
  std::uint64_t vcn = 0;
  // Each part must begin where the last ended. With 150 clusters and a first part ending at VCN
  // 99, the next lookup is for 100 and that part may reach 149 at most, so the loop ends exactly
  // at needed.
  while (vcn < needed) {
    const NtfsAttribute* part = FindPart(file, type, name, vcn);
    if (part == nullptr || !part->hasClusters() || part->highestVcn() >= needed) return NTFS_INVALID;
    parts.emplace_back();
    const std::uint32_t r = DecodeRunList(*part, volumeClusters, parts.back());
    if (r != NTFS_OK) return r;
    if (parts.back().count() == 0) return NTFS_INVALID;
    count += parts.back().count();
    vcn = part->highestVcn() + 1;
  }
  // Extents are counted in 64 bits first because the count passed to Allocate is 32 bits wide; the
  // list is then allocated once.
  if (count > std::numeric_limits<std::uint32_t>::max()) return NTFS_INVALID;
  if (!out.Allocate(static_cast<std::uint32_t>(count))) return NTFS_NO_MEMORY;
  for (const ExtentList& p : parts) {
    for (const Extent& e : p.extents()) {
      if (!out.Add(e.start, e.length)) {
        out.Clear();
        return NTFS_INVALID;
      }
    }
  }
  out.byteLength = first->dataSize();
  return NTFS_OK;
}

}  // namespace

std::uint32_t AttributeExtents(const LoadedFile& file, std::uint32_t type, std::u16string_view name,
                               std::uint32_t clusterBytes, std::uint64_t volumeClusters, ExtentList& out) {
  try {
    return CollectParts(file, type, name, clusterBytes, volumeClusters, out);
  } catch (const std::bad_alloc&) {
    out.Clear();
    return NTFS_NO_MEMORY;
  }
}

std::uint32_t ReadAttributeValue(clNtfsVolume& volume, const LoadedFile& file, std::uint32_t type,
                                 std::u16string_view name, NtfsData& out) {
  out = NtfsData{};
  const NtfsAttribute* attribute = FindNamed(file, type, name);
  if (attribute == nullptr) return NTFS_NOT_FOUND;
  if (!attribute->nonResident()) {
    const std::span<const std::uint8_t> value = attribute->value();
    NtfsData data;
    if (!value.empty()) {
      data.block = AllocBlock<std::uint8_t>(value.size());
      if (!data.block) return NTFS_NO_MEMORY;
      std::memcpy(data.block.get(), value.data(), value.size());
    }
    data.allocated = data.size = static_cast<std::uint32_t>(value.size());
    out = std::move(data);
    return NTFS_OK;
  }
  ExtentList extents;
  const std::uint32_t r = AttributeExtents(file, type, name, volume.geometry().clusterBytes, volume.VolumeClusters(),
                                           extents);
  if (r != NTFS_OK) return r;
  return ReadMetaData(volume, extents, extents.byteLength, extents.byteLength, out);
}

namespace {

// Records the extents hold, bounded by the data size.
std::uint64_t RecordsHeld(const ExtentList& extents, std::uint32_t clusterBytes, std::uint32_t recordBytes) {
  // Saturates instead of wrapping. Ten 4096-byte clusters cover 40960 bytes, but a data size of
  // 30000 limits that to 29 records of 1024 bytes.
  const std::uint64_t covered = extents.totalClusters > std::numeric_limits<std::uint64_t>::max() / clusterBytes
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : extents.totalClusters * clusterBytes;
  return std::min(covered, extents.byteLength) / recordBytes;
}

std::uint32_t UseMftExtents(clCustomDriveRead& source, ExtentList& extents, std::uint64_t mftCluster) {
  // The boot sector and record 0 must agree on where the MFT begins.
  if (extents.count() == 0 || extents[0].start != mftCluster) return NTFS_INVALID;
  const std::uint64_t records = RecordsHeld(extents, source.geometry.clusterBytes, source.geometry.mftRecordBytes);
  // The 32-bit limit is what lets ReadMftRecord multiply a record number by the record size
  // without wrapping.
  if (records == 0 || records > std::numeric_limits<std::uint32_t>::max()) return NTFS_INVALID;
  source.mftExtents = std::move(extents);
  source.mftRecordCount = static_cast<std::uint32_t>(records);
  return NTFS_OK;
}

// Solves a circle: reading records needs the MFT's extents, which are stored in the MFT itself. It
// maps just record 0, widens the map to the first part of the data, loads the extension records
// through that, and finally installs the whole list.
std::uint32_t FindMft(clCustomDriveRead& source, std::uint64_t mftCluster) {
  const VolumeGeometry& g = source.geometry;
  if (g.bytesPerSector == 0 || g.clusterBytes < g.bytesPerSector || g.mftRecordBytes == 0) return NTFS_INVALID;
  clNtfsVolume volume(source);
  // A record or two is all this reads; the MFT is swept whole later.
  volume.mftReadAhead.off = true;
  if (mftCluster >= volume.VolumeClusters()) return NTFS_INVALID;
  // Enough of the MFT to read record 0 at its first cluster.
  if (!source.mftExtents.Allocate(1) ||
      !source.mftExtents.Add(mftCluster, (g.mftRecordBytes + g.clusterBytes - 1) / g.clusterBytes)) {
    return NTFS_NO_MEMORY;
  }
  // ReadMftRecord refuses numbers at or past this count, so record 0 is readable only once it is
  // 1.
  source.mftRecordCount = 1;
  RecordHolder record;
  std::uint32_t r = ReadMftRecord(volume, 0, record);
  if (r != NTFS_OK) return r;
  NtfsAttribute data;
  r = FindNonResident(record.bytes(), ntfs::type::kData, u"", data);
  // Record 0 without unnamed non-resident data is a broken MFT, not a missing file.
  if (r != NTFS_OK) return r == NTFS_NOT_FOUND ? NTFS_INVALID : r;
  ExtentList first;
  r = DecodeRunList(data, volume.VolumeClusters(), first);
  if (r == NTFS_OK) r = UseMftExtents(source, first, mftCluster);
  if (r != NTFS_OK) return r;
  // Later parts of the data live in extension records, which the first part reaches.
  LoadedFile mft;
  r = LoadFileRecords(volume, 0, std::move(record), mft);
  if (r != NTFS_OK) return r;
  ExtentList whole;
  r = AttributeExtents(mft, ntfs::type::kData, u"", g.clusterBytes, volume.VolumeClusters(), whole);
  if (r != NTFS_OK) return r;
  return UseMftExtents(source, whole, mftCluster);
}

}  // namespace

std::uint32_t LoadMftExtents(clCustomDriveRead& source, std::uint64_t mftCluster) {
  // The source ends up with either the complete map or none; FindMft changes both fields along the
  // way, so a failure has to reset them again.
  source.mftExtents.Clear();
  source.mftRecordCount = 0;
  const std::uint32_t r = FindMft(source, mftCluster);
  if (r != NTFS_OK) {
    source.mftExtents.Clear();
    source.mftRecordCount = 0;
  }
  return r;
}
