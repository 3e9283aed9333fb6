// Names in left-out folders of a file with an attribute list: the list says which record
// holds each $FILE_NAME, so a name goes from that record and its entry from the list
// together, and an extension record left with nothing in it is given back.
#include <cstring>
#include <new>
#include <vector>

#include "base/arith.h"
#include "base/byte_order.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_file_name.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_run_list.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"

namespace {

// Takes `length` bytes at `at` out of a record's bytes in use; false when they are not
// all in use.
bool CutRecordBytes(std::span<std::uint8_t> record, std::size_t at, std::uint32_t length) {
  const std::uint32_t inUse = le32(record, ntfs::mft::kBytesInUse);
  if (inUse > record.size() || at > inUse || length > inUse - at) return false;
  std::memmove(record.data() + at, record.data() + at + length, inUse - at - length);
  std::memset(record.data() + inUse - length, 0, length);
  put32(record, ntfs::mft::kBytesInUse, inUse - length);
  return true;
}

std::size_t OffsetIn(std::span<const std::uint8_t> outer, std::span<const std::uint8_t> inner) {
  return static_cast<std::size_t>(inner.data() - outer.data());
}

bool FindList(std::span<std::uint8_t> record, NtfsAttribute& out) {
  NtfsAttributeWalk walk(record);
  while (walk.Next(out)) {
    if (out.type() == ntfs::type::kAttributeList) return true;
  }
  return false;
}

}  // namespace

std::uint32_t clNtfsDriveFoldersClone::DropListedNames(std::uint64_t number, std::uint16_t& links) {
  // The base and every record a name is cut from stay pinned until the list is done.
  clMftRecordPins pins;
  std::span<std::uint8_t> base;
  const auto recordAt = [&](std::uint64_t k, std::span<std::uint8_t>& out) {
    const std::uint32_t r = pins.Add(newMft, k, false);
    if (r == CLONE_OK) out = pins[pins.size() - 1];
    return r;
  };
  if (const std::uint32_t r = recordAt(number, base); r != CLONE_OK) return Failed(r);
  NtfsAttribute list;
  if (!FindList(base, list)) return CLONE_OK;

  // A resident list is edited where it is; a non-resident one, copied as it was, is read
  // again from the source and written over its copy once edited.
  const bool resident = !list.nonResident();
  std::vector<std::uint8_t> outside;
  if (!resident) {
    if (list.lowestVcn() != 0 || list.dataSize() > kMaxAttributeListBytes) return CLONE_FORMAT_ERROR;
    LoadedFile file;
    NtfsData data;
    std::uint32_t r = LoadFile(*volume, number, file);
    if (r == NTFS_OK) r = ReadAttributeValue(*volume, file, ntfs::type::kAttributeList, u"", data);
    if (r != NTFS_OK) return MapNtfsResult(r);
    if (data.size != list.dataSize()) return CLONE_FORMAT_ERROR;
    try {
      outside.assign(data.bytes().begin(), data.bytes().end());
    } catch (const std::bad_alloc&) {
      return CLONE_NO_MEMORY;
    }
  }
  const std::uint64_t entriesBefore = resident ? list.value().size() : outside.size();

  for (bool dropped = true; dropped && links > 1;) {
    dropped = false;
    if (!FindList(base, list)) return CLONE_FORMAT_ERROR;
    const std::span<std::uint8_t> entries = resident ? list.value() : std::span<std::uint8_t>(outside);
    for (std::size_t at = 0; at + ntfs::alist::kMinBytes <= entries.size();) {
      const std::span<std::uint8_t> entry = entries.subspan(at);
      const std::uint16_t length = le16(entry, ntfs::alist::kLength);
      if (length < ntfs::alist::kMinBytes || length % ntfs::attr::kAlign != 0 || length > entry.size()) break;
      const std::uint64_t holder = ntfs::RecordNumberOf(le64(entry, ntfs::alist::kReference));
      if (le32(entry, ntfs::alist::kType) != ntfs::type::kFileName || holder >= newRecordCount ||
          !RecordCopied(holder)) {
        at += length;
        continue;
      }
      std::span<std::uint8_t> record = base;
      if (holder != number) {
        if (const std::uint32_t r = recordAt(holder, record); r != CLONE_OK) return Failed(r);
      }
      // An entry naming a record of another file, or a name its record does not hold, is
      // left alone: the file then keeps that name, as it came.
      if (holder != number && ntfs::RecordNumberOf(le64(record, ntfs::mft::kBaseReference)) != number) {
        at += length;
        continue;
      }
      NtfsAttributeWalk walk(record);
      NtfsAttribute a;
      bool found = false;
      while (!found && walk.Next(a)) {
        found = a.type() == ntfs::type::kFileName && le16(a.bytes(), ntfs::attr::kId) == le16(entry, ntfs::alist::kId);
      }
      NtfsFileName name;
      if (!found || a.nonResident() || !ParseFileName(a.value(), name)) {
        at += length;
        continue;
      }
      const std::uint64_t parent = ntfs::RecordNumberOf(name.parent);
      if (parent == number || RecordCopied(parent)) {
        at += length;
        continue;
      }
      // The entry first: the attribute's cut may move a resident list.
      const std::size_t entryAt = resident ? OffsetIn(base, entry) : at;
      const std::size_t attributeAt = OffsetIn(record, a.bytes());
      const std::uint32_t attributeLength = a.length();
      if (resident) {
        const std::size_t listAt = OffsetIn(base, list.bytes());
        if (!CutRecordBytes(base, entryAt, length)) return CLONE_FORMAT_ERROR;
        put32(base, listAt + ntfs::attr::kLength, list.length() - length);
        put32(base, listAt + ntfs::attr::kValueLength, static_cast<std::uint32_t>(entries.size() - length));
      } else {
        outside.erase(outside.begin() + static_cast<std::ptrdiff_t>(entryAt),
                      outside.begin() + static_cast<std::ptrdiff_t>(entryAt + length));
      }
      // In the base record the cut entry, when it came before the name, moved it down.
      const std::size_t nameAt = resident && holder == number && entryAt < attributeAt ? attributeAt - length : attributeAt;
      if (!CutRecordBytes(record, nameAt, attributeLength)) return CLONE_FORMAT_ERROR;
      --links;
      if (holder != number && le32(record, le16(record, ntfs::mft::kFirstAttribute)) == ntfs::attr::kEnd) {
        // Nothing left in the extension record: it is free on the destination.
        put16(record, ntfs::mft::kFlags, 0);
        put64(record, ntfs::mft::kBaseReference, 0);
        newMftBitmap[holder / 8] &= static_cast<std::uint8_t>(~(1u << (holder % 8)));
      }
      dropped = true;
      break;
    }
  }

  if (resident || outside.size() == entriesBefore) return CLONE_OK;
  if (!FindList(base, list)) return CLONE_FORMAT_ERROR;
  const std::uint64_t clusterBytes = process->destination->geometry.clusterBytes;
  ExtentList extents;
  std::uint32_t r = DecodeRunList(list, DestinationVolumeClusters(), extents);
  if (r == NTFS_NO_MEMORY) return CLONE_NO_MEMORY;
  if (r != NTFS_OK || clusterBytes == 0 || list.allocatedSize() < entriesBefore) return CLONE_FORMAT_ERROR;
  std::vector<std::uint8_t> bytes;
  try {
    bytes.assign(static_cast<std::size_t>(RoundUp64(list.allocatedSize(), clusterBytes)), 0);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  std::memcpy(bytes.data(), outside.data(), outside.size());
  const std::span<std::uint8_t> header = base.subspan(OffsetIn(base, list.bytes()));
  put64(header, ntfs::attr::kDataSize, outside.size());
  put64(header, ntfs::attr::kInitializedSize, outside.size());
  if (process->dryRun) return CLONE_OK;
  std::uint64_t done = 0;
  for (const Extent& e : extents.extents()) {
    if (e.sparse() || done + e.length * clusterBytes > bytes.size()) return CLONE_FORMAT_ERROR;
    const std::span<const std::uint8_t> piece =
        std::span<const std::uint8_t>(bytes).subspan(static_cast<std::size_t>(done), static_cast<std::size_t>(e.length * clusterBytes));
    if (!process->WriteDestinationClusters(e.start, piece, e.length, process->step)) return Failed(CLONE_WRITE_ERROR);
    done += e.length * clusterBytes;
  }
  return CLONE_OK;
}
