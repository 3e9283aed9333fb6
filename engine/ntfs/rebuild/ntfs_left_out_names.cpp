// Names of kept files in folders the clone leaves out (a hard link into the recycle bin):
// such a $FILE_NAME would name a record that is free on the destination, which the
// system's checker reports, so it goes, and the link count with it.
#include <cstring>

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

std::uint32_t clNtfsDriveFoldersClone::DropNamesInLeftOutFolders() {
  const std::uint32_t recordBytes = process->destination->geometry.mftRecordBytes;
  for (std::uint64_t k = kFirstUserRecord; k < newRecordCount; ++k) {
    if (!RecordCopied(k)) continue;
    const std::span<std::uint8_t> record =
        std::span<std::uint8_t>(newMft).subspan(static_cast<std::size_t>(k * recordBytes), recordBytes);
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
