/*
 * Reads two signs of how an NTFS volume was left: the dirty flag in its volume information, and
 * the first four bytes of the hibernation file. CheckNtfsShutdown opens the volume, takes its
 * geometry from the boot sector, uses that to locate the MFT, and only then loads files by record
 * number. The hibernation file is looked up by name in the root folder's index, and its header is
 * then read from its unnamed data. Failures up to the dirty flag are returned as errors; later
 * ones only leave the hibernation fields unset.
 */
#include "engine/ntfs/hibernation_check.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/disk_drive_read.h"
#include "engine/ntfs/hibernation_layout.h"
#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_file_name.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_index.h"
#include "engine/ntfs/ntfs_index_layout.h"
#include "engine/ntfs/ntfs_index_node.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_result.h"
#include "engine/ntfs/ntfs_volume.h"

namespace {
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Windows compares names without case; the file is always named in ASCII.
bool IsHibernationFileName(const std::u16string& name) {
  // The view ends before the array's terminating zero, so it holds 12 characters. Sizes are
  // compared first because std::equal is given no end for the wanted name.
  const std::u16string_view wanted = ntfs::hiberfil::kName;
  return name.size() == wanted.size() &&
         std::equal(name.begin(), name.end(), wanted.begin(), [](char16_t a, char16_t b) { return Fold(a) == b; });
}

// The hibernation file's reference among the entries of one index node; 0 when absent.
std::uint64_t FindInNode(std::span<std::uint8_t> node) {
  // A node that fails the check counts as one without the file, so the search goes on with the
  // next. 0 can mean absent because record 0 is the MFT itself.
  if (!CheckIndexNode(node)) return 0;
  NtfsIndexEntries entries(node);
  std::span<std::uint8_t> entry;
  while (entries.Next(entry)) {
    // The last entry only closes the node and carries no file name, so its key must not be parsed.
    if ((EntryFlags(entry) & ntfs::ientry::kFlagLast) != 0) continue;
    NtfsFileName name;
    if (ParseFileName(EntryKey(entry), name) && IsHibernationFileName(name.name)) return EntryReference(entry);
  }
  return 0;
}

// Scans the root node and then each index block in use, instead of descending the tree by name
// order. A root folder or index that does not load gives 0, the same as no file.
std::uint64_t FindHibernationFile(clNtfsVolume& volume) {
  LoadedFile root;
  if (LoadFile(volume, ntfs::kRootRecord, root) != NTFS_OK) return 0;
  NtfsIndex index;
  if (LoadIndex(volume, root, u"$I30", index) != NTFS_OK) return 0;
  if (const std::uint64_t found = FindInNode(index.RootNode()); found != 0) return found;
  for (std::uint32_t k = 0; k < index.blockCount; ++k) {
    // A block no longer in use can still hold entries of names that are gone.
    if (!index.BlockInUse(k)) continue;
    if (const std::uint64_t found = FindInNode(index.BlockNode(k)); found != 0) return found;
  }
  return 0;
}

// The first bytes of the file's unnamed data; false when they cannot be read.
bool ReadHeader(clNtfsVolume& volume, std::uint64_t reference, std::uint8_t* header) {
  LoadedFile file;
  if (LoadFile(volume, ntfs::RecordNumberOf(reference), file) != NTFS_OK) return false;
  const NtfsAttribute* data = FindNamed(file, ntfs::type::kData, u"");
  if (data == nullptr) return false;
  // Data small enough to sit in the FILE record has no clusters, so its bytes are taken from the
  // record itself.
  if (!data->nonResident()) {
    const std::span<std::uint8_t> value = data->value();
    if (value.size() < ntfs::hiberfil::kSignatureBytes) return false;
    std::copy_n(value.begin(), ntfs::hiberfil::kSignatureBytes, header);
    return true;
  }
  ExtentList extents;
  if (AttributeExtents(file, ntfs::type::kData, u"", volume.geometry().clusterBytes, volume.VolumeClusters(),
                       extents) != NTFS_OK)
    return false;
  std::vector<std::uint8_t> sector(volume.geometry().bytesPerSector);
  // The size test keeps the copy below inside the buffer, which is one sector long.
  if (sector.size() < ntfs::hiberfil::kSignatureBytes || !ReadMetaSectors(volume, extents, sector, 0, 1)) return false;
  std::copy_n(sector.begin(), ntfs::hiberfil::kSignatureBytes, header);
  return true;
}
}  // namespace

bool IsHibernationSignature(const std::uint8_t* bytes) {
  // The four bytes have no terminator, so the length is passed explicitly; the caller must supply
  // all four. "HIBR" folds to "hibr" and matches, while four zeros match nothing.
  std::string text(reinterpret_cast<const char*>(bytes), ntfs::hiberfil::kSignatureBytes);
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text == "hibr" || text == "wake" || text == "rstr";
}

std::uint32_t CheckNtfsShutdown(clSectorDisk& disk, std::uint64_t firstLba, std::uint64_t length,
                                NtfsShutdownState& out) {
  out = {};
  clDiskDriveRead source;
  source.Bind(&disk, firstLba, length);
  if (!source.Open()) return NTFS_READ_FAILED;
  NtfsBootFacts facts;
  if (const std::uint32_t r = LoadNtfsGeometry(source.bootSector, source.geometry, &facts); r != NTFS_OK) return r;
  if (const std::uint32_t r = LoadMftExtents(source, facts.mftCluster); r != NTFS_OK) return r;
  clNtfsVolume volume(source);
  // Three records or so: a window read ahead would be read again by the clone's sweep.
  volume.mftReadAhead.off = true;
  LoadedFile volumeFile;
  if (const std::uint32_t r = LoadFile(volume, ntfs::kVolumeRecord, volumeFile); r != NTFS_OK) return r;
  const NtfsAttribute* info = FindNamed(volumeFile, ntfs::volinfo::kType, u"");
  // The flags are two bytes at offset 10, so the value must have at least 12 before they are read.
  if (info == nullptr || info->nonResident() || info->value().size() < ntfs::volinfo::kBytes) return NTFS_INVALID;
  // Set only after the flags are known to be readable: dirty == false means something only when
  // this is true.
  out.volumeRead = true;
  out.dirty = (le16(info->value(), ntfs::volinfo::kFlags) & ntfs::volinfo::kFlagDirty) != 0;

  const std::uint64_t reference = FindHibernationFile(volume);
  std::uint8_t header[ntfs::hiberfil::kSignatureBytes] = {};
  if (reference != 0 && ReadHeader(volume, reference, header)) {
    out.hibernationFile = true;
    out.hibernated = IsHibernationSignature(header);
    // Four zeros leave the signature empty. Otherwise each byte gives one character, with '?' for
    // an unprintable one: 68 69 62 00 becomes "hib?".
    if (std::any_of(header, header + sizeof header, [](std::uint8_t b) { return b != 0; })) {
      for (const std::uint8_t b : header) out.signature += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '?';
    }
  }
  return NTFS_OK;
}
