#pragma once
// The FAT strategies: a FAT12, FAT16 or FAT32 volume is rebuilt on the destination from
// the source's directory tree. The destination gets a freshly planned layout and FAT, and
// every directory and file packed contiguously from the first data cluster, directories
// before their files and files before subdirectories, depth first. Directory entries
// travel byte for byte; only first clusters and "." / ".." change, long-name pieces that
// name no entry stay behind, and the boot record takes the root's label. The boot record comes
// from the source's reserved area and is written last.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/copy/clone_result.h"
#include "engine/copy/custom_drive_clone.h"
#include "engine/copy/extent_list.h"
#include "engine/copy/forward_copy.h"
#include "engine/volume/boot_sector_layout.h"
#include "engine/fat/fat_geometry.h"
#include "engine/fat/fat_table.h"

// The full path of the entry being copied, in characters with its terminating zero.
inline constexpr std::size_t kFatPathChars = 1024;

struct FatFilterOutcome {
  std::uint32_t result = 0;  // CloneResult
  std::uint32_t length = 0;  // bytes placed in the output
};

// What the folders kept from the check's walk for the copy's may hold.
inline constexpr std::uint64_t kFatFoldersReadBytes = 0x800000;

class clCustomFatDriveFoldersClone : public clCustomDriveClone {
public:
  std::uint32_t Prepare() override;
  std::uint32_t Run() override;

  std::uint32_t nextCluster = 2;  // the next free destination cluster
  FatTable sourceFat;             // the whole source FAT
  FatTable destinationFat;

protected:
  clCustomFatDriveFoldersClone(clKestovarProcess* process, std::uint8_t fatBits);

  using Directory = std::vector<std::uint8_t>;
  // One entry group (FatEntrySize) inside a directory buffer.
  using Group = std::span<const std::uint8_t>;
  using MutableGroup = std::span<std::uint8_t>;

  void FreeTables() override;
  virtual bool NewDestinationFat();
  virtual bool WriteDestinationFat();
  // Re-reads the FAT at the start of the walk and corrects the totals for what changed.
  virtual bool LoadSourceFat();
  // The first of count newly chained clusters; none when the destination has no room.
  virtual std::optional<std::uint32_t> AllocateClusters(std::uint32_t count);
  virtual std::uint32_t WriteBootArea() = 0;
  virtual bool ReadDirectory(Group group, Directory& out);
  virtual bool ReadRootDirectory(Directory& out) = 0;
  virtual std::uint32_t EntrySize(std::span<const std::uint8_t> entries);
  virtual bool IsCopyable(Group group);
  virtual std::uint8_t Attributes(Group group);
  virtual std::size_t EntryName(Group group, std::u16string& out);
  // The file's clusters on the source and its size (byteLength); size 0 gives no extents.
  virtual bool FileExtents(Group group, ExtentList& out);
  virtual void SetFirstCluster(MutableGroup group, std::uint32_t cluster);
  virtual void DirectoryWritten(MutableGroup group, std::uint32_t clusters) {}
  // Bytes put at the start of the new root or directory.
  virtual std::uint32_t RootHeader(std::span<const std::uint8_t> root, std::span<std::uint8_t> out);
  virtual std::uint32_t DirectoryHeader(std::span<const std::uint8_t> directory, std::span<std::uint8_t> out);
  virtual void FixDotEntries(std::span<std::uint8_t> directory, std::uint32_t parent, std::uint32_t self);
  virtual bool NewRootBuffer(std::uint64_t sourceSize, Directory& out) = 0;
  virtual std::uint32_t WriteRootDirectory(std::span<const std::uint8_t> root) = 0;
  std::uint32_t Walk() override;
  virtual FatFilterOutcome FilterRoot(std::size_t pathEnd, std::span<const std::uint8_t> root,
                                      std::span<std::uint8_t> out);

  // What the FAT types do differently when preparing.
  // Loads the source layout and sets the channel's maxCluster; CloneResult.
  virtual std::uint32_t LoadSourceLayout() = 0;
  virtual bool PlanDestination(VolumeGeometry& geometry) = 0;
  // The destination boot record over a copy of the source's; false when it cannot hold it.
  virtual bool FillBootRecord(std::span<std::uint8_t> sector) = 0;
  // What a FAT whose first entries are wrong ends the copy with.
  virtual std::uint32_t BadFatHead() { return CLONE_READ_ERROR; }
  virtual std::uint32_t FirstCluster(Group group);
  virtual std::uint64_t FixedRootBytes(const VolumeGeometry& geometry) const { return geometry.rootDirBytes; }

  // The copyable and included groups of the source, after the `length` bytes out holds.
  FatFilterOutcome FilterEntries(std::size_t pathEnd, std::span<const std::uint8_t> source,
                                 std::span<std::uint8_t> out, std::uint32_t length);
  FatFilterOutcome FilterDirectory(std::size_t pathEnd, std::span<const std::uint8_t> source,
                                   std::span<std::uint8_t> out);
  std::uint32_t CopyFile(MutableGroup group);
  std::uint32_t CopyFilesOf(std::span<std::uint8_t> directory, std::size_t pathEnd);
  std::uint32_t CopyDirectory(MutableGroup group, std::uint32_t parent, std::size_t pathEnd);
  std::uint32_t CopySubdirectoriesOf(std::span<std::uint8_t> directory, std::uint32_t parent, std::size_t pathEnd);
  // Zero-filled, size rounded up to whole destination clusters (at least one).
  bool NewDirectoryBuffer(std::uint64_t size, Directory& out);
  static bool ZeroFilled(std::uint64_t bytes, Directory& out);
  // The directory whose chain starts at `first` on the source.
  bool ReadDirectoryAt(std::uint32_t first, Directory& out);
  // The group's name (and for a directory a backslash) at pathEnd of the source's path.
  std::uint32_t PlaceName(std::size_t pathEnd, Group group, bool directory, std::size_t* end = nullptr);
  // Reads the source FAT and checks its first entries; CloneResult.
  std::uint32_t ReadSourceFat();
  // A FAT read counted on the step, and the totals corrected by the change in used clusters.
  void CountFatRead();
  void CorrectUsedTotals();
  // The highest source cluster: what the FAT can name, within the volume's data area.
  std::uint32_t SourceMaxCluster(std::uint32_t fromFat) const;
  // The boot area's common part: the source's reserved area in the working buffer,
  // placement and boot record done. Fails with a CloneResult.
  std::uint32_t PrepareBootArea(std::size_t driveAt, std::size_t labelAt, std::span<std::uint8_t>& area);
  std::uint32_t FinishBootArea(std::span<const std::uint8_t> area);
  std::uint32_t DestinationClusterBytes() const;
  // Checks the destination layout against what the source uses, then walks it dry; CloneResult.
  std::uint32_t TryLayout(std::uint32_t used);
  // Sectors the source's volume spans, as its boot sector says, within the partition.
  std::uint64_t SourceVolumeSectors() const;

  std::uint8_t media = 0xF8;                   // the source's media descriptor
  bool fatUnreadable = false;                  // the last FAT read failed (not its contents)
  std::uint32_t lastCluster = 0;               // highest destination cluster the layout holds
  std::unordered_set<std::uint32_t> directoriesSeen;  // source first clusters of every directory met
  std::u16string nameScratch;
  clForwardCopy fileData;  // the files' contents, copied once the walk is over
  // Folders the check's walk read, by first cluster, for the copy's walk of a volume that
  // nothing writes to meanwhile (one mounted nowhere); each is handed over once.
  std::unordered_map<std::uint32_t, Directory> foldersRead;
  void DropFoldersRead();
  std::uint64_t foldersReadBytes = 0;
  // The root's label entry, or kNoLabel without a valid one; the boot record gets it.
  std::array<std::uint8_t, bootsec::kLabelBytes> label{};
};

class clFat32DriveFoldersClone : public clCustomFatDriveFoldersClone {
public:
  explicit clFat32DriveFoldersClone(clKestovarProcess* process = nullptr) : clCustomFatDriveFoldersClone(process, 32) {}

  std::uint32_t sourceRootCluster = 0;
  std::uint32_t rootCluster = 0;   // the destination root directory's first cluster
  std::uint32_t rootClusters = 0;

protected:
  std::uint32_t WriteBootArea() override;
  bool ReadRootDirectory(Directory& out) override;
  bool NewRootBuffer(std::uint64_t sourceSize, Directory& out) override;
  std::uint32_t WriteRootDirectory(std::span<const std::uint8_t> root) override;
  FatFilterOutcome FilterRoot(std::size_t pathEnd, std::span<const std::uint8_t> root,
                              std::span<std::uint8_t> out) override;
  std::uint32_t LoadSourceLayout() override;
  bool PlanDestination(VolumeGeometry& geometry) override;
  bool FillBootRecord(std::span<std::uint8_t> sector) override;
  std::uint32_t BadFatHead() override;
  std::uint32_t FirstCluster(Group group) override;
  std::uint64_t FixedRootBytes(const VolumeGeometry&) const override { return 0; }
};

class clFat16DriveFoldersClone : public clCustomFatDriveFoldersClone {
public:
  explicit clFat16DriveFoldersClone(clKestovarProcess* process = nullptr) : clCustomFatDriveFoldersClone(process, 16) {}

protected:
  clFat16DriveFoldersClone(clKestovarProcess* process, std::uint8_t fatBits)
      : clCustomFatDriveFoldersClone(process, fatBits) {}

  std::uint32_t WriteBootArea() override;
  bool ReadRootDirectory(Directory& out) override;
  bool NewRootBuffer(std::uint64_t sourceSize, Directory& out) override;
  std::uint32_t WriteRootDirectory(std::span<const std::uint8_t> root) override;
  std::uint32_t LoadSourceLayout() override;
  bool PlanDestination(VolumeGeometry& geometry) override;
  bool FillBootRecord(std::span<std::uint8_t> sector) override;
};

class clFat12DriveFoldersClone : public clFat16DriveFoldersClone {
public:
  explicit clFat12DriveFoldersClone(clKestovarProcess* process = nullptr) : clFat16DriveFoldersClone(process, 12) {}

protected:
  bool PlanDestination(VolumeGeometry& geometry) override;
  bool FillBootRecord(std::span<std::uint8_t> sector) override;
};
