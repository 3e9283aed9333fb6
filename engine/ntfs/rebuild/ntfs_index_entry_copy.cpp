// The fate of each index entry: kept, dropped, or followed to its file, which is copied
// the first time one of its names is met.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "base/arith.h"
#include "base/byte_order.h"
#include "base/utf8_text.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_file_name.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"
#include "engine/ntfs/rebuild/ntfs_index_builder.h"
#include "engine/ntfs/ntfs_index_layout.h"
#include "engine/ntfs/ntfs_index_node.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_record_fault.h"
#include "engine/ntfs/ntfs_result.h"

namespace {

constexpr std::uint64_t kExtendRecord = 11;
constexpr std::u16string_view kObjectIdName = u"$ObjId";
// Object-id entries: the MFT reference of the file the id belongs to.
constexpr std::size_t kObjectIdRecordAt = 32;
constexpr std::size_t kObjectIdMinEntryBytes = 40;
// Attribute names longer than this are not merged across parts.
constexpr std::uint32_t kMaxMergedNameChars = 32;

struct PartAt {
  std::span<std::uint8_t> bytes;
  NtfsAttribute attribute;
};

// The path the folder gives a record it cannot be loaded from, for the report of what an
// unreadable sector hit.
void NameUnusableRecord(clCloneDiskDriveRead& source, std::uint64_t number, std::u16string_view name,
                        std::size_t pathEnd) {
  if (source.lossObserver == nullptr) return;
  try {
    std::u16string path(std::u16string_view(source.pathBuffer).substr(0, std::min(pathEnd, source.pathBuffer.size())));
    path += name;
    source.NameRecord(number, path);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

bool clNtfsDriveFoldersClone::KeepObjectIdEntry(std::span<const std::uint8_t> entry) const {
  if (entry.size() < kObjectIdMinEntryBytes) return true;
  const std::uint32_t record = le32(entry, kObjectIdRecordAt);
  return record < process->source->mftRecordCount && RecordCopied(record);
}

std::uint32_t clNtfsDriveFoldersClone::CopyIndexEntry(const LoadedFile& directory, std::span<std::uint8_t> entry,
                                                      std::size_t pathEnd,
                                                      std::vector<std::vector<std::uint8_t>>& kept) {
  if (entry.size() <= ntfs::ientry::kMaxEndEntryBytes) {
    kept.push_back(EntryWithoutChild(entry));
    return CLONE_OK;
  }
  const std::span<std::uint8_t> key = EntryKey(entry);
  NtfsFileName name;
  if (!ParseFileName(key, name) || name.parent != directory.reference) return CLONE_OK;
  const std::uint64_t reference = EntryReference(entry);
  const std::uint64_t number = ntfs::RecordNumberOf(reference);
  if (number >= process->source->mftRecordCount) return CLONE_OK;
  if (number == directory.number || RecordCopied(number)) {
    kept.push_back(EntryWithoutChild(entry));
    return CLONE_OK;
  }
  if (!name.directory() && ntfs::RecordNumberOf(name.parent) == kExtendRecord && name.name == kObjectIdName) {
    // Its entries name other files, so it is copied once they all are.
    objIdReference = reference;
    SetRecordCopied(number);
    kept.push_back(EntryWithoutChild(entry));
    return CLONE_OK;
  }

  LoadedFile file;
  const std::uint32_t loaded = LoadFile(*volume, number, file);
  if (loaded == NTFS_NOT_FOUND) return CLONE_OK;
  if (loaded != NTFS_OK) {
    if (loaded != NTFS_NO_MEMORY) {
      const std::u16string& path = process->source->pathBuffer;
      process->NoteFault(DescribeNtfsRecordFault(*process->source, number) + ", listed in the folder " +
                         Utf16ToUtf8(std::u16string_view(path).substr(0, std::min(pathEnd, path.size()))));
      NameUnusableRecord(*process->source, number, name.name, pathEnd);
    }
    return MapNtfsResult(loaded);
  }
  // A record reused since the entry was written belongs to another file.
  if (file.reference != reference) return CLONE_OK;
  bool named = false;
  const std::u16string* shown = nullptr;
  NtfsFileName own;
  std::u16string firstName;
  for (const LoadedAttribute& a : file.attributes) {
    if (a.attribute.type() != ntfs::type::kFileName || a.attribute.nonResident()) continue;
    if (SameFileName(a.attribute.value(), key)) named = true;
    if (shown == nullptr && ParseFileName(a.attribute.value(), own) && own.parent == directory.reference &&
        own.nameSpace != ntfs::fname::kDosNamespace) {
      firstName = own.name;
      shown = &firstName;
    }
  }
  if (!named) return CLONE_OK;
  std::size_t end = 0;
  std::uint32_t r =
      PlacePathName(pathEnd, shown != nullptr ? *shown : name.name, name.directory(), kNtfsPathChars, end);
  if (r != CLONE_OK) return r;
  process->source->NameRecord(number, process->source->pathBuffer);
  if (!process->IsIncluded(process->source->pathBuffer.c_str())) {
    SetLeftOut(number);
    return CLONE_OK;
  }

  clMftRecordPins records;
  r = NewRecords(file, records);
  if (r != CLONE_OK) return r;
  r = name.directory() ? CopyDirectoryIndex(file, records, end, IndexKind::Directory)
                       : CopyAttributes(file, records, Handler::Generic);
  if (r != CLONE_OK) return r;
  MergeAttributeParts(records);
  r = NoteNamesElsewhere(file, directory.number);
  if (r != CLONE_OK) return r;

  std::vector<std::uint8_t> copy = EntryWithoutChild(entry);
  if (copy.empty()) return CLONE_READ_ERROR;
  put64(copy, ntfs::ientry::kReference, file.reference);
  const std::span<std::uint8_t> copiedKey(copy.data() + ntfs::ientry::kKey, key.size());
  put64(copiedKey, ntfs::fname::kAllocatedSize,
        RoundUp64(name.realSize, process->destination->geometry.clusterBytes));
  kept.push_back(std::move(copy));
  return CLONE_OK;
}

void clNtfsDriveFoldersClone::MergeAttributeParts(const clMftRecordPins& records) {
  std::vector<PartAt> parts;
  for (const std::span<std::uint8_t> record : records) {
    NtfsAttributeWalk walk(record.first(std::min<std::size_t>(record.size(), le32(record, ntfs::mft::kBytesInUse))));
    NtfsAttribute a;
    while (walk.Next(a)) {
      if (a.nonResident() && a.hasClusters() && a.nameLength() <= kMaxMergedNameChars) parts.push_back({a.bytes(), a});
    }
  }
  const std::uint32_t clusterBytes = process->destination->geometry.clusterBytes;
  for (const PartAt& first : parts) {
    if (first.attribute.lowestVcn() != 0) continue;
    const auto sameStream = [&](const PartAt& p) {
      if (p.attribute.type() != first.attribute.type() || p.attribute.nameLength() != first.attribute.nameLength()) {
        return false;
      }
      const std::uint32_t nameAt = le16(p.bytes, ntfs::attr::kNameOffset);
      const std::uint32_t firstAt = le16(first.bytes, ntfs::attr::kNameOffset);
      return std::equal(p.bytes.begin() + nameAt, p.bytes.begin() + nameAt + 2 * p.attribute.nameLength(),
                        first.bytes.begin() + firstAt);
    };
    std::uint64_t last = first.attribute.highestVcn();
    bool split = false;
    for (bool found = true; found;) {
      found = false;
      for (const PartAt& p : parts) {
        if (&p == &first || !sameStream(p) || p.attribute.lowestVcn() != last + 1) continue;
        put64(p.bytes, ntfs::attr::kAllocatedSize, 0);
        put64(p.bytes, ntfs::attr::kDataSize, 0);
        put64(p.bytes, ntfs::attr::kInitializedSize, 0);
        last = p.attribute.highestVcn();
        found = split = true;
        break;
      }
    }
    if (!split) continue;
    const std::uint64_t allocated = (last + 1) * clusterBytes;
    put64(first.bytes, ntfs::attr::kAllocatedSize, allocated);
    if (le64(first.bytes, ntfs::attr::kDataSize) > allocated) put64(first.bytes, ntfs::attr::kDataSize, allocated);
    if (le64(first.bytes, ntfs::attr::kInitializedSize) > allocated) {
      put64(first.bytes, ntfs::attr::kInitializedSize, allocated);
    }
  }
}

std::uint32_t clNtfsDriveFoldersClone::CopyObjectIdIndex() {
  if (objIdReference == kNoReference) return CLONE_OK;
  LoadedFile file;
  const std::uint32_t loaded = LoadFile(*volume, ntfs::RecordNumberOf(objIdReference), file);
  if (loaded != NTFS_OK) return MapNtfsResult(loaded);
  if (file.reference != objIdReference) return CLONE_FORMAT_ERROR;
  clMftRecordPins records;
  std::uint32_t r = NewRecords(file, records);
  if (r != CLONE_OK) return r;
  r = CopyDirectoryIndex(file, records, process->source->pathBuffer.size(), IndexKind::ObjectId);
  return r != CLONE_OK ? r : NoteNamesElsewhere(file, kNoReference);
}
