#include "engine/fat/fat_folders_clone.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/arith.h"
#include "base/byte_order.h"
#include "base/utf8_text.h"
#include "engine/volume/boot_record.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/fat/fat_boot_fault.h"
#include "engine/fat/fat_chain_fault.h"
#include "engine/fat/fat_dir_layout.h"
#include "engine/fat/fat_entry_group.h"

namespace {

// No system lists more entries in one directory; a longer chain is no directory.
constexpr std::uint64_t kMaxDirectoryBytes = 65536 * fatdir::kEntryBytes;

// The folder part of the path being walked: up to where its entries' names go.
std::string Utf16Folder(const std::u16string& path, std::size_t end) {
  return Utf16ToUtf8(std::u16string_view(path).substr(0, std::min(end, path.size())));
}

// What the system's checkers would correct in a copied short entry: case flags beyond
// the two that exist, and a size on a directory (its chain is its size).
void NormaliseEntry(std::span<std::uint8_t> entry, bool directory) {
  entry[fatdir::kCaseFlags] &= fatdir::kLowerBase | fatdir::kLowerExtension;
  if (directory) put32(entry, fatdir::kSize, 0);
}

}  // namespace

bool clCustomFatDriveFoldersClone::ZeroFilled(std::uint64_t bytes, Directory& out) {
  return AssignZeros(out, bytes, kMaxBlockSize);
}

clCustomFatDriveFoldersClone::clCustomFatDriveFoldersClone(clKestovarProcess* process, std::uint8_t fatBits)
    : clCustomDriveClone(process), sourceFat(fatBits), destinationFat(fatBits) {}

std::uint32_t clCustomFatDriveFoldersClone::DestinationClusterBytes() const {
  return process->destination->geometry.clusterBytes;
}

std::uint32_t clCustomFatDriveFoldersClone::Run() {
  const std::uint32_t r = RunWalk();
  DropFoldersRead();
  return r;
}

void clCustomFatDriveFoldersClone::DropFoldersRead() {
  foldersRead.clear();
  foldersReadBytes = 0;
}

std::uint32_t clCustomFatDriveFoldersClone::Prepare() {
  if (const std::uint32_t bound = CheckBoundChannels(); bound != CLONE_OK) return bound;
  DropFoldersRead();
  clCloneDiskDriveRead& source = *process->source;
  clFixedDiskDriveWrite& destination = *process->destination;
  FreeTables();
  const std::uint32_t loaded = LoadSourceLayout();
  if (loaded != CLONE_OK) {
    const std::string why = DescribeFatBootFault(source.bootSector, source.geometry.bytesPerSector,
                                                 source.geometry.totalSectors);
    process->NoteFault(why.empty() ? "the boot sector describes no usable FAT layout" : why);
    return loaded;
  }
  const VolumeGeometry& s = source.geometry;
  const std::uint8_t descriptor = source.bootSector[bootsec::kMedia];
  media = descriptor >= 0xF8 || descriptor == 0xF0 ? descriptor : 0xF8;

  if (!sourceFat.Allocate(s.fatBytes)) return CLONE_NO_MEMORY;
  const std::uint32_t read = ReadSourceFat();
  if (read != CLONE_OK) {
    process->NoteFault(fatUnreadable ? "the FAT cannot be read"
                                  : "the FAT's first entries mark the volume as not cleanly unmounted (or damaged)");
    return read;
  }
  const std::uint32_t used = sourceFat.CountUsed(2, source.maxCluster);

  VolumeGeometry& d = destination.geometry;
  const VolumeGeometry bound = d;
  d.reservedSectors = s.reservedSectors;
  d.clusterBytes = s.clusterBytes;
  d.rootDirBytes = static_cast<std::uint32_t>(FixedRootBytes(s));
  std::uint32_t fitted = CLONE_BAD_ARGUMENT;
  if (PlanDestination(d)) {
    fitted = TryLayout(used);
  } else {
    d = bound;
    process->NoteFault("no FAT layout fits the partition");
  }
  // A fresh plan (two FATs, its own FAT size) can hold fewer clusters than the source
  // uses; the source's own layout holds them by definition.
  if (fitted == CLONE_BAD_ARGUMENT || fitted == CLONE_WRITE_ERROR) {
    VolumeGeometry own = bound;
    if (KeepSourceFatGeometry(s, SourceVolumeSectors(), own)) {
      const std::string planned = process->structureFault;
      process->structureFault.clear();
      d = own;
      fitted = TryLayout(used);
      if (fitted != CLONE_OK && process->structureFault.empty()) process->NoteFault(planned);
    }
  }
  if (fitted != CLONE_OK) return fitted;

  if (!destination.InvalidateBootSector()) return CLONE_WRITE_ERROR;
  clStep* step = process->step;
  AddReadTotal(step, std::uint64_t{used} * s.clusterBytes);
  AddReadTotal(step, std::uint64_t{s.reservedSectors} * s.bytesPerSector);
  AddReadTotal(step, FixedRootBytes(s));
  AddWriteTotal(step, std::uint64_t{used} * d.clusterBytes);
  AddWriteTotal(step, std::uint64_t{d.reservedSectors} * d.bytesPerSector);
  AddWriteTotal(step, FixedRootBytes(d));
  AddWriteTotal(step, FatCount(d) * std::uint64_t{d.fatBytes});
  return CLONE_OK;
}

std::uint32_t clCustomFatDriveFoldersClone::TryLayout(std::uint32_t used) {
  const clCloneDiskDriveRead& source = *process->source;
  const VolumeGeometry& s = source.geometry;
  const VolumeGeometry& d = process->destination->geometry;
  const std::uint64_t dataClusters = FatDataClusters(d);
  lastCluster = static_cast<std::uint32_t>(std::min<std::uint64_t>(
      {dataClusters + 1, std::uint64_t{FatTable::EntriesIn(destinationFat.bits(), d.fatBytes)} - 1,
       destinationFat.HighestCluster()}));
  if (dataClusters == 0 || lastCluster < 2) return CLONE_BAD_ARGUMENT;
  // What is in use cannot take fewer destination clusters than its bytes fill; the
  // packing per file can only need more, which AllocateClusters guards.
  if (CeilDiv64(std::uint64_t{used} * s.clusterBytes, d.clusterBytes) > lastCluster - 1) {
    process->NoteFault("the FAT marks more clusters in use than the volume holds");
    return CLONE_BAD_ARGUMENT;
  }
  std::vector<std::uint8_t> trial;
  try {
    trial = source.bootSector;
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  if (!FillBootRecord(trial)) return CLONE_BAD_ARGUMENT;
  const std::uint32_t walked = DryWalk();
  if (walked != CLONE_OK) DropFoldersRead();
  return walked;
}

std::uint64_t clCustomFatDriveFoldersClone::SourceVolumeSectors() const {
  const clCloneDiskDriveRead& source = *process->source;
  std::uint64_t volume = le16(source.bootSector, bootsec::kTotalSectors16);
  if (volume == 0) volume = le32(source.bootSector, bootsec::kTotalSectors32);
  return std::min(volume == 0 ? source.geometry.totalSectors : volume, FatVolumeSectors(source.geometry));
}

std::uint32_t clCustomFatDriveFoldersClone::SourceMaxCluster(std::uint32_t fromFat) const {
  const clCloneDiskDriveRead& source = *process->source;
  const VolumeGeometry& s = source.geometry;
  // Clusters past the volume's end have no sectors, whatever the FAT's size allows.
  const std::uint64_t volume = SourceVolumeSectors();
  const std::uint64_t perCluster = s.clusterBytes / s.bytesPerSector;
  const std::uint64_t clusters = volume > s.dataSector && perCluster != 0 ? (volume - s.dataSector) / perCluster : 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>({fromFat, clusters + 1, sourceFat.HighestCluster()}));
}

void clCustomFatDriveFoldersClone::FreeTables() {
  sourceFat.Free();
  destinationFat.Free();
  directoriesSeen.clear();
  fileData.Clear();
}

std::uint32_t clCustomFatDriveFoldersClone::ReadSourceFat() {
  fatUnreadable = !process->source->ReadFat(sourceFat.Bytes());
  if (fatUnreadable) return CLONE_READ_ERROR;
  return sourceFat.HasCleanHead(media) ? CLONE_OK : BadFatHead();
}

void clCustomFatDriveFoldersClone::CountFatRead() {
  const std::uint32_t fatBytes = process->source->geometry.fatBytes;
  AddReadTotal(process->step, fatBytes);
  CountRead(process->step, fatBytes);
}

void clCustomFatDriveFoldersClone::CorrectUsedTotals() {
  clFixedDiskDriveWrite& destination = *process->destination;
  const std::uint32_t used = sourceFat.CountUsed(2, process->source->maxCluster);
  // Unsigned wrap-around turns a shrinking volume into the subtraction the totals need.
  const std::uint64_t change =
      (std::uint64_t{used} - destination.usedClusters) * process->source->geometry.clusterBytes;
  AddReadTotal(process->step, change);
  AddWriteTotal(process->step, change);
  destination.usedClusters = used;
}

bool clCustomFatDriveFoldersClone::LoadSourceFat() {
  const VolumeGeometry& s = process->source->geometry;
  // The check's walk comes straight after the FAT was read in Prepare.
  if (process->dryRun && sourceFat.Bytes().size() == s.fatBytes) return true;
  if (sourceFat.Bytes().size() != s.fatBytes && !sourceFat.Allocate(s.fatBytes)) return false;
  CountFatRead();
  if (ReadSourceFat() != CLONE_OK) return false;
  CorrectUsedTotals();
  return true;
}

bool clCustomFatDriveFoldersClone::NewDestinationFat() {
  if (!destinationFat.Allocate(process->destination->geometry.fatBytes)) return false;
  destinationFat.SetHead(media);
  nextCluster = 2;
  return true;
}

bool clCustomFatDriveFoldersClone::WriteDestinationFat() {
  if (!process->WriteDestinationFats(destinationFat.Bytes())) return false;
  const VolumeGeometry& d = process->destination->geometry;
  return CountWritten(process->step, FatCount(d) * std::uint64_t{d.fatBytes});
}

std::optional<std::uint32_t> clCustomFatDriveFoldersClone::AllocateClusters(std::uint32_t count) {
  if (count == 0) return nextCluster;
  if (nextCluster < 2 || nextCluster > lastCluster || count > lastCluster - nextCluster + 1) return std::nullopt;
  const std::uint32_t first = nextCluster;
  const std::uint32_t last = first + count - 1;
  for (std::uint32_t k = first; k < last; ++k) destinationFat.Set(k, k + 1);
  destinationFat.Set(last, destinationFat.EndOfChain());
  nextCluster = last + 1;
  return first;
}

std::uint32_t clCustomFatDriveFoldersClone::FirstCluster(Group group) {
  return le16(FatShortEntry(group), fatdir::kFirstClusterLow);
}

bool clCustomFatDriveFoldersClone::ReadDirectory(Group group, Directory& out) {
  return ReadDirectoryAt(FirstCluster(group), out);
}

bool clCustomFatDriveFoldersClone::ReadDirectoryAt(std::uint32_t first, Directory& out) {
  out.clear();
  const clCloneDiskDriveRead& source = *process->source;
  if (!process->dryRun) {
    if (const auto kept = foldersRead.find(first); kept != foldersRead.end()) {
      out.swap(kept->second);
      foldersReadBytes -= out.size();
      foldersRead.erase(kept);
      return true;
    }
  }
  const std::uint32_t clusterBytes = source.geometry.clusterBytes;
  if (clusterBytes == 0) return false;
  ExtentList extents;
  if (!FatChainToExtents(sourceFat, source.maxCluster, first, std::nullopt, clusterBytes, extents,
                         kMaxDirectoryBytes / clusterBytes)) {
    process->NoteFault("cluster chain of the folder " + process->PathText() + " " +
                       DescribeFatChainFault(sourceFat, source.maxCluster, first, std::nullopt, clusterBytes,
                                             kMaxDirectoryBytes / clusterBytes));
    return false;
  }
  // A directory sector read as zeros would end the directory there and silently drop
  // every readable entry after it; failing lets the run copy the volume sector by sector.
  const std::uint32_t unreadableBefore = source.unreadableReads;
  {
    clReadOwnerScope owner(process->source->readOwner, {ReadOwnerKind::kFolder});
    if (!ReadExtentData(*process->source, extents, out) || source.unreadableReads != unreadableBefore) return false;
  }
  // A mounted volume may change between the walks: its copy reads every folder again.
  if (process->dryRun && source.DriveLetter() == 0 && out.size() <= kFatFoldersReadBytes - foldersReadBytes) {
    try {
      if (foldersRead.emplace(first, out).second) foldersReadBytes += out.size();
    } catch (const std::bad_alloc&) {
      // Kept or not, the copy's walk finds the folder.
    }
  }
  return true;
}

std::uint32_t clCustomFatDriveFoldersClone::EntrySize(std::span<const std::uint8_t> entries) {
  return FatEntrySize(entries);
}

bool clCustomFatDriveFoldersClone::IsCopyable(Group group) { return FatIsCopyable(group); }

std::uint8_t clCustomFatDriveFoldersClone::Attributes(Group group) {
  return FatShortEntry(group)[fatdir::kAttributes];
}

std::size_t clCustomFatDriveFoldersClone::EntryName(Group group, std::u16string& out) {
  return FatEntryName(group, out);
}

bool clCustomFatDriveFoldersClone::FileExtents(Group group, ExtentList& out) {
  out.Clear();
  const clCloneDiskDriveRead& source = *process->source;
  const std::uint32_t size = le32(FatShortEntry(group), fatdir::kSize);
  if (size == 0) return true;
  const std::uint32_t first = FirstCluster(group);
  if (FatChainToExtents(sourceFat, source.maxCluster, first, size, source.geometry.clusterBytes, out)) return true;
  // The volume may have changed since its FAT was read.
  if (ReadSourceFat() != CLONE_OK) return false;
  if (!FatChainToExtents(sourceFat, source.maxCluster, first, size, source.geometry.clusterBytes, out)) {
    process->NoteFault("cluster chain of " + process->PathText() + " " +
                       DescribeFatChainFault(sourceFat, source.maxCluster, first, size, source.geometry.clusterBytes));
    return false;
  }
  CountFatRead();
  CorrectUsedTotals();
  return true;
}

void clCustomFatDriveFoldersClone::SetFirstCluster(MutableGroup group, std::uint32_t cluster) {
  const std::span<std::uint8_t> entry = FatShortEntry(group);
  put16(entry, fatdir::kFirstClusterHigh, static_cast<std::uint16_t>(cluster >> 16));
  put16(entry, fatdir::kFirstClusterLow, static_cast<std::uint16_t>(cluster));
}

std::uint32_t clCustomFatDriveFoldersClone::RootHeader(std::span<const std::uint8_t> root,
                                                       std::span<std::uint8_t> out) {
  for (std::size_t at = 0; at + fatdir::kEntryBytes <= root.size(); at += fatdir::kEntryBytes) {
    const std::span<const std::uint8_t> entry = root.subspan(at, fatdir::kEntryBytes);
    if (FatIsEndOfDirectory(entry)) break;
    if (entry[fatdir::kName] == fatdir::kDeleted || entry[fatdir::kAttributes] != fatdir::kAttrVolumeLabel) continue;
    // A label the system would remove is left behind, and the boot record says so too.
    if (!FatLabelValid(entry) || out.size() < fatdir::kEntryBytes) return 0;
    std::memcpy(out.data(), entry.data(), fatdir::kEntryBytes);
    // A label owns no data; a cluster or size left in it would claim someone else's.
    put16(out, fatdir::kFirstClusterHigh, 0);
    put16(out, fatdir::kFirstClusterLow, 0);
    put32(out, fatdir::kSize, 0);
    std::memcpy(label.data(), entry.data() + fatdir::kName, label.size());
    return fatdir::kEntryBytes;
  }
  return 0;
}

std::uint32_t clCustomFatDriveFoldersClone::DirectoryHeader(std::span<const std::uint8_t> directory,
                                                            std::span<std::uint8_t> out) {
  constexpr std::size_t kHeader = 2 * fatdir::kEntryBytes;
  if (out.size() < kHeader) return 0;
  const auto isDirectory = [](std::span<const std::uint8_t> e) {
    return (e[fatdir::kAttributes] & fatdir::kAttrDirectory) != 0 && !FatIsLongNameEntry(e);
  };
  if (directory.size() >= kHeader) {
    const std::span<const std::uint8_t> dot = directory.first(fatdir::kEntryBytes);
    const std::span<const std::uint8_t> dotDot = directory.subspan(fatdir::kEntryBytes, fatdir::kEntryBytes);
    if (FatIsDotEntry(dot) && FatIsDotDotEntry(dotDot) && isDirectory(dot) && isDirectory(dotDot)) {
      std::memcpy(out.data(), directory.data(), kHeader);
      NormaliseEntry(out.first(fatdir::kEntryBytes), true);
      NormaliseEntry(out.subspan(fatdir::kEntryBytes, fatdir::kEntryBytes), true);
      return kHeader;
    }
  }
  // Without its own "." and "..", the directory gets plain ones; FixDotEntries points them.
  std::fill_n(out.begin(), kHeader, std::uint8_t{0});
  std::memcpy(out.data(), ".          ", fatdir::kNameBytes + fatdir::kExtensionBytes);
  std::memcpy(out.data() + fatdir::kEntryBytes, "..         ", fatdir::kNameBytes + fatdir::kExtensionBytes);
  out[fatdir::kAttributes] = fatdir::kAttrDirectory;
  out[fatdir::kEntryBytes + fatdir::kAttributes] = fatdir::kAttrDirectory;
  return kHeader;
}

void clCustomFatDriveFoldersClone::FixDotEntries(std::span<std::uint8_t> directory, std::uint32_t parent,
                                                 std::uint32_t self) {
  std::size_t at = 0;
  while (at < directory.size()) {
    const std::uint32_t size = EntrySize(directory.subspan(at));
    if (size == 0 || size > directory.size() - at) return;
    const MutableGroup group = directory.subspan(at, size);
    const std::span<const std::uint8_t> entry = FatShortEntry(Group(group));
    if (FatEntryInUse(group) && FatEntryInUse(entry)) {
      if (FatIsDotDotEntry(entry)) SetFirstCluster(group, parent);
      if (FatIsDotEntry(entry)) SetFirstCluster(group, self);
    }
    at += size;
  }
}

FatFilterOutcome clCustomFatDriveFoldersClone::FilterRoot(std::size_t pathEnd, std::span<const std::uint8_t> root,
                                                          std::span<std::uint8_t> out) {
  std::memcpy(label.data(), bootsec::kNoLabel, label.size());
  return FilterEntries(pathEnd, root, out, RootHeader(root, out));
}

FatFilterOutcome clCustomFatDriveFoldersClone::FilterDirectory(std::size_t pathEnd,
                                                               std::span<const std::uint8_t> source,
                                                               std::span<std::uint8_t> out) {
  return FilterEntries(pathEnd, source, out, DirectoryHeader(source, out));
}

std::uint32_t clCustomFatDriveFoldersClone::PlaceName(std::size_t pathEnd, Group group, bool directory,
                                                      std::size_t* end) {
  if (EntryName(group, nameScratch) == 0) {
    process->NoteFault("a long name in the folder " + Utf16Folder(process->source->pathBuffer, pathEnd) + " is broken");
    return CLONE_READ_ERROR;
  }
  std::size_t placed = 0;
  const std::uint32_t result = PlacePathName(pathEnd, nameScratch, directory, kFatPathChars, placed);
  if (result == CLONE_OK && end != nullptr) *end = placed;
  return result;
}

FatFilterOutcome clCustomFatDriveFoldersClone::FilterEntries(std::size_t pathEnd,
                                                             std::span<const std::uint8_t> source,
                                                             std::span<std::uint8_t> out, std::uint32_t length) {
  std::size_t at = 0;
  while (at < source.size()) {
    const std::span<const std::uint8_t> rest = source.subspan(at);
    // Nothing past the end mark is reachable on the source; copying it would bring it back.
    if (FatIsEndOfDirectory(rest)) break;
    const std::uint32_t size = EntrySize(rest);
    if (size == 0 || size > rest.size()) {
      process->NoteFault("the folder " + Utf16Folder(process->source->pathBuffer, pathEnd) +
                         " holds a broken entry at byte " + std::to_string(at));
      return {CLONE_READ_ERROR, length};
    }
    const Group group = rest.first(size);
    if (IsCopyable(group)) {
      // The system renames such an entry; a copy under another name is no clone.
      if (!FatShortNameValid(FatShortEntry(group))) {
        process->NoteFault("the folder " + Utf16Folder(process->source->pathBuffer, pathEnd) +
                           " holds an entry with an invalid short name at byte " + std::to_string(at));
        return {CLONE_FORMAT_ERROR, length};
      }
      const std::uint32_t placed = PlaceName(pathEnd, group, (Attributes(group) & fatdir::kAttrDirectory) != 0);
      if (placed != CLONE_OK) return {placed, length};
      if (process->IsIncluded(process->source->pathBuffer.c_str())) {
        if (length > out.size() || size > out.size() - length) return {CLONE_WRITE_ERROR, length};
        std::memcpy(out.data() + length, group.data(), size);
        length += size;
        NormaliseEntry(out.subspan(length - fatdir::kEntryBytes, fatdir::kEntryBytes),
                       (Attributes(group) & fatdir::kAttrDirectory) != 0);
      }
    }
    at += size;
  }
  return {CLONE_OK, length};
}

bool clCustomFatDriveFoldersClone::NewDirectoryBuffer(std::uint64_t size, Directory& out) {
  const std::uint64_t clusterBytes = DestinationClusterBytes();
  if (clusterBytes == 0) return false;
  return ZeroFilled(std::max<std::uint64_t>(1, CeilDiv64(size, clusterBytes)) * clusterBytes, out);
}

std::uint32_t clCustomFatDriveFoldersClone::CopyFile(MutableGroup group) {
  ExtentList extents;
  if (!FileExtents(group, extents)) return CLONE_READ_ERROR;
  if (extents.count() == 0) {
    if (extents.byteLength != 0) return CLONE_READ_ERROR;
    // An empty file owns no cluster; a stale number would point into someone else's data.
    if (FirstCluster(group) != 0) SetFirstCluster(group, 0);
    return CLONE_OK;
  }
  const std::uint64_t clusterBytes = DestinationClusterBytes();
  std::uint64_t clusters = CeilDiv64(extents.byteLength, clusterBytes);
  // The dock moves whole source clusters, which may reach past the file's last cluster.
  const std::uint64_t reach = process->CanCopyDirect()
                                  ? std::max(clusters, CeilDiv64(extents.totalClusters * process->source->geometry.clusterBytes,
                                                                 clusterBytes))
                                  : clusters;
  if (reach > 0xFFFFFFFF || nextCluster > lastCluster || reach > lastCluster - nextCluster + 1) {
    return CLONE_WRITE_ERROR;
  }
  const std::uint32_t first = nextCluster;
  // File contents wait for the forward pass after the walk; the dock copies by itself.
  std::uint32_t queued = CLONE_BAD_ARGUMENT;
  const VolumeGeometry& d = process->destination->geometry;
  const std::uint64_t perCluster = d.bytesPerSector == 0 ? 0 : d.clusterBytes / d.bytesPerSector;
  if (!process->CanCopyDirect() && perCluster != 0 && first >= d.firstCluster) {
    if (!fileData.SetOwner({ReadOwnerKind::kFileData}, process->source->pathBuffer, process->WantsLossOwners())) {
      return CLONE_NO_MEMORY;
    }
    queued = fileData.AddFile(process->source->geometry, d, extents, (first - d.firstCluster) * perCluster);
    if (queued == CLONE_NO_MEMORY) return queued;
  }
  std::uint64_t used = clusters;
  if (queued != CLONE_OK) {
    clReadOwnerScope owner(process->source->readOwner, {ReadOwnerKind::kFileData});
    const CopyFileOutcome copied = process->CopyFileData(extents, first);
    if (copied.result != CLONE_OK) return copied.result;
    used = copied.clustersUsed;
  }
  if (!AllocateClusters(static_cast<std::uint32_t>(used))) return CLONE_WRITE_ERROR;
  SetFirstCluster(group, first);
  return CLONE_OK;
}

std::uint32_t clCustomFatDriveFoldersClone::CopyFilesOf(std::span<std::uint8_t> directory, std::size_t pathEnd) {
  std::size_t at = 0;
  while (at < directory.size()) {
    const std::uint32_t size = EntrySize(directory.subspan(at));
    if (size == 0 || size > directory.size() - at) return CLONE_READ_ERROR;
    const MutableGroup group = directory.subspan(at, size);
    if (IsCopyable(group) && (Attributes(group) & fatdir::kAttrDirectory) == 0) {
      std::uint32_t result = PlaceName(pathEnd, group, false);
      if (result == CLONE_OK) result = CopyFile(group);
      if (result != CLONE_OK) return result;
    }
    at += size;
  }
  return CLONE_OK;
}

std::uint32_t clCustomFatDriveFoldersClone::CopySubdirectoriesOf(std::span<std::uint8_t> directory,
                                                                 std::uint32_t parent, std::size_t pathEnd) {
  std::size_t at = 0;
  while (at < directory.size()) {
    const std::uint32_t size = EntrySize(directory.subspan(at));
    if (size == 0 || size > directory.size() - at) return CLONE_READ_ERROR;
    const MutableGroup group = directory.subspan(at, size);
    if (IsCopyable(group) && (Attributes(group) & fatdir::kAttrDirectory) != 0) {
      std::size_t end = 0;
      std::uint32_t result = PlaceName(pathEnd, group, true, &end);
      if (result == CLONE_OK) result = CopyDirectory(group, parent, end);
      if (result != CLONE_OK) return result;
    }
    at += size;
  }
  return CLONE_OK;
}

std::uint32_t clCustomFatDriveFoldersClone::CopyDirectory(MutableGroup group, std::uint32_t parent,
                                                          std::size_t pathEnd) {
  // A directory met twice (its own ancestor, or cross-linked with another) would be
  // walked without end or copied over and over.
  try {
    if (!directoriesSeen.insert(FirstCluster(group)).second) {
      process->NoteFault("the folder " + process->PathText() + " loops back to a folder met before (cluster " +
                         std::to_string(FirstCluster(group)) + ")");
      return CLONE_FORMAT_ERROR;
    }
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  Directory source;
  if (!ReadDirectory(group, source)) return CLONE_READ_ERROR;
  if (!CountRead(process->step, source.size())) return CLONE_CANCELLED;
  Directory built;
  if (!NewDirectoryBuffer(source.size(), built)) return CLONE_NO_MEMORY;
  const FatFilterOutcome filtered = FilterDirectory(pathEnd, source, built);
  if (filtered.result != CLONE_OK) return filtered.result;
  source.clear();
  source.shrink_to_fit();  // the levels below need the memory more

  const std::uint64_t clusters = std::max<std::uint64_t>(1, CeilDiv64(filtered.length, DestinationClusterBytes()));
  const std::optional<std::uint32_t> self = AllocateClusters(static_cast<std::uint32_t>(clusters));
  if (!self) return CLONE_WRITE_ERROR;
  const std::span<std::uint8_t> entries = std::span<std::uint8_t>(built).first(filtered.length);
  FixDotEntries(entries, parent, *self);
  std::uint32_t result = CopyFilesOf(entries, pathEnd);
  if (result == CLONE_OK) result = CopySubdirectoriesOf(entries, *self, pathEnd);
  if (result != CLONE_OK) return result;
  if (!process->WriteDestinationClusters(*self, built, clusters, process->step)) return Failed(CLONE_WRITE_ERROR);
  SetFirstCluster(group, *self);
  DirectoryWritten(group, static_cast<std::uint32_t>(clusters));
  return CLONE_OK;
}

std::uint32_t clCustomFatDriveFoldersClone::Walk() {
  clCloneDiskDriveRead& source = *process->source;
  directoriesSeen.clear();
  fileData.Clear();
  if (!LoadSourceFat()) return CLONE_READ_ERROR;
  if (!NewDestinationFat()) return CLONE_NO_MEMORY;
  if (const std::uint32_t started = StartPath(kFatPathChars); started != CLONE_OK) return started;
  try {
    nameScratch.reserve(kFatPathChars);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  const std::size_t rootEnd = source.pathBuffer.size();
  StartStep(process->step);

  Directory root;
  if (!ReadRootDirectory(root)) return CLONE_READ_ERROR;
  if (!CountRead(process->step, root.size())) return CLONE_CANCELLED;
  Directory built;
  if (!NewRootBuffer(root.size(), built)) return CLONE_NO_MEMORY;
  const FatFilterOutcome filtered = FilterRoot(rootEnd, root, built);
  if (filtered.result != CLONE_OK) return filtered.result;
  root.clear();
  root.shrink_to_fit();

  const std::span<std::uint8_t> entries = std::span<std::uint8_t>(built).first(filtered.length);
  std::uint32_t result = CopyFilesOf(entries, rootEnd);
  if (result == CLONE_OK) result = CopySubdirectoriesOf(entries, 0, rootEnd);
  if (result == CLONE_OK) result = WriteRootDirectory(built);
  if (result == CLONE_OK) result = fileData.Run(*process, process->step);
  if (result != CLONE_OK) return result;
  if (!WriteDestinationFat()) return Failed(CLONE_WRITE_ERROR);
  return WriteBootArea();
}

std::uint32_t clCustomFatDriveFoldersClone::PrepareBootArea(std::size_t driveAt, std::size_t labelAt,
                                                             std::span<std::uint8_t>& area) {
  const clCloneDiskDriveRead& source = *process->source;
  const clFixedDiskDriveWrite& destination = *process->destination;
  const VolumeGeometry& s = source.geometry;
  const VolumeGeometry& d = destination.geometry;
  const std::uint64_t sourceBytes = std::uint64_t{s.reservedSectors} * s.bytesPerSector;
  const std::uint64_t destinationBytes = std::uint64_t{d.reservedSectors} * d.bytesPerSector;
  if (d.bytesPerSector < bootsec::kMinBytes || destinationBytes < d.bytesPerSector) return CLONE_BAD_ARGUMENT;
  if (!process->EnsureBuffer(std::max(sourceBytes, destinationBytes))) return CLONE_NO_MEMORY;
  const std::span<std::uint8_t> buffer = process->Buffer();
  if (!process->source->ReadReserved(buffer)) return CLONE_READ_ERROR;
  if (!CountRead(process->step, sourceBytes)) return CLONE_CANCELLED;
  if (destinationBytes > sourceBytes) {
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(sourceBytes),
              buffer.begin() + static_cast<std::ptrdiff_t>(destinationBytes), std::uint8_t{0});
  }
  area = buffer.first(static_cast<std::size_t>(destinationBytes));
  const std::span<std::uint8_t> boot = area.first(d.bytesPerSector);
  FillBootPlacement(destination, boot, driveAt);
  if (!FillBootRecord(boot)) return CLONE_BAD_ARGUMENT;
  boot[bootsec::kMedia] = media;
  // The system takes the root's label entry as the truth and corrects the boot record.
  std::memcpy(boot.data() + labelAt, label.data(), label.size());
  return CLONE_OK;
}

std::uint32_t clCustomFatDriveFoldersClone::FinishBootArea(std::span<const std::uint8_t> area) {
  if (!process->WriteBoot(area, process->destination->geometry.reservedSectors)) return Failed(CLONE_WRITE_ERROR);
  return CountWritten(process->step, area.size()) ? CLONE_OK : CLONE_CANCELLED;
}
