// Names of kept files in folders the clone leaves out (a hard link into the recycle bin):
// such a $FILE_NAME would name a record that is free on the destination, which the
// system's checker reports, so it goes, and the link count with it. Only the files the
// walk noted can have such a name; their records are edited in one ascending sweep, read
// back from the destination where the new MFT already went.
#include <cstring>
#include <new>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_file_name.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_result.h"

namespace {

constexpr std::uint64_t kFirstUserRecord = 16;

}  // namespace

std::uint32_t clNtfsDriveFoldersClone::NoteNamesElsewhere(const LoadedFile& file, std::uint64_t folder) {
  if (file.number < kFirstUserRecord) return CLONE_OK;
  bool elsewhere = false;
  for (const LoadedAttribute& a : file.attributes) {
    NtfsFileName name;
    if (a.attribute.type() == ntfs::type::kAttributeList) {
      elsewhere = true;
    } else if (a.attribute.type() == ntfs::type::kFileName && !a.attribute.nonResident() &&
               ParseFileName(a.attribute.value(), name)) {
      const std::uint64_t parent = ntfs::RecordNumberOf(name.parent);
      elsewhere = elsewhere || (parent != file.number && (folder == kNoReference || parent != folder));
    }
  }
  if (!elsewhere) return CLONE_OK;
  std::uint32_t r = newMft.Keep(file.number);
  for (std::size_t i = 0; r == CLONE_OK && i < file.extensionReferences.size(); ++i) {
    const std::uint64_t extension = ntfs::RecordNumberOf(file.extensionReferences[i]);
    if (extension < newRecordCount) r = newMft.Keep(extension);
  }
  return r;
}

std::uint32_t clNtfsDriveFoldersClone::DropNamesInLeftOutFolders() {
  std::vector<std::uint64_t> noted;
  try {
    noted = newMft.KeptRecords();
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  for (const std::uint64_t k : noted) {
    if (k < kFirstUserRecord || k >= newRecordCount || !RecordCopied(k)) continue;
    clMftRecordPins pin;
    if (const std::uint32_t r = pin.Add(newMft, k, false); r != CLONE_OK) return Failed(r);
    const std::span<std::uint8_t> record = pin[0];
    if ((le16(record, ntfs::mft::kFlags) & ntfs::mft::kFlagInUse) == 0) continue;
    if (le64(record, ntfs::mft::kBaseReference) != 0) continue;
    std::uint16_t links = le16(record, ntfs::mft::kLinkCount);
    // With an attribute list the names may lie in any of the file's records.
    bool listed = false;
    {
      NtfsAttributeWalk walk(record);
      NtfsAttribute a;
      while (walk.Next(a)) listed = listed || a.type() == ntfs::type::kAttributeList;
      if (walk.result() != NTFS_OK) continue;
    }
    if (listed) {
      const std::uint32_t r = DropListedNames(k, links);
      if (r != CLONE_OK) return r;
      put16(record, ntfs::mft::kLinkCount, links);
      continue;
    }
    for (bool dropped = true; dropped;) {
      dropped = false;
      NtfsAttributeWalk walk(record);
      NtfsAttribute a;
      while (walk.Next(a)) {
        NtfsFileName name;
        if (a.type() != ntfs::type::kFileName || a.nonResident() || !ParseFileName(a.value(), name)) continue;
        const std::uint64_t parent = ntfs::RecordNumberOf(name.parent);
        if (parent == k || RecordCopied(parent)) continue;
        // The one name left keeps the file reachable however it came.
        if (links <= 1) continue;
        const std::size_t at = static_cast<std::size_t>(a.bytes().data() - record.data());
        const std::uint32_t inUse = le32(record, ntfs::mft::kBytesInUse);
        const std::uint32_t length = a.length();
        if (inUse > record.size() || at + length > inUse) break;
        std::memmove(record.data() + at, record.data() + at + length, inUse - at - length);
        std::memset(record.data() + inUse - length, 0, length);
        put32(record, ntfs::mft::kBytesInUse, inUse - length);
        // Every name counts as a link, the DOS short form of a long one too.
        --links;
        dropped = true;
        break;
      }
    }
    put16(record, ntfs::mft::kLinkCount, links);
  }
  return CLONE_OK;
}
