// Files the walk could not reach: the tree is rebuilt from the folders' index entries, so
// a file whose only entry was damaged (pointing at its folder, the folder's parent or
// past the MFT) would silently be missing from the clone. Its record still says where it
// belongs, which is how it is found.
#include <new>
#include <string>

#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_file_name.h"
#include "engine/ntfs/rebuild/ntfs_folders_clone.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_result.h"

namespace {

constexpr std::uint64_t kFirstUserRecord = 16;

std::u16string Decimal(std::uint64_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

void clNtfsDriveFoldersClone::SetLeftOut(std::uint64_t record) {
  if (record >= process->source->mftRecordCount) return;
  try {
    if (leftOut.size() <= record) leftOut.resize(process->source->mftRecordCount, false);
  } catch (const std::bad_alloc&) {
    // Without the mark an excluded file reads as unlisted: a raw copy, never a loss.
    return;
  }
  leftOut[record] = true;
}

std::uint32_t clNtfsDriveFoldersClone::FindUnlistedFile() {
  unlistedFile.clear();
  const std::uint64_t records = std::min<std::uint64_t>(process->source->mftRecordCount, newRecordCount);
  for (std::uint64_t k = kFirstUserRecord; k < records; ++k) {
    if (RecordCopied(k) || LeftOut(k)) continue;
    LoadedFile file;
    // Not in use, an extension record, or unreadable (which the walk met if it mattered).
    if (LoadFile(*volume, k, file) != NTFS_OK) continue;
    for (const LoadedAttribute& a : file.attributes) {
      NtfsFileName name;
      if (a.attribute.type() != ntfs::type::kFileName || a.attribute.nonResident() ||
          !ParseFileName(a.attribute.value(), name)) {
        continue;
      }
      const std::uint64_t folder = ntfs::RecordNumberOf(name.parent);
      // A folder left out takes its whole tree along; one never reached is no evidence.
      if (folder == k || !RecordCopied(folder) || LeftOut(folder)) continue;
      try {
        unlistedFile = name.name + u" (MFT record " + Decimal(k) + u")";
      } catch (const std::bad_alloc&) {
        return CLONE_NO_MEMORY;
      }
      return CLONE_FORMAT_ERROR;
    }
  }
  return CLONE_OK;
}
