#pragma once
// The NTFS strategy: a volume is rebuilt on the destination from its used data. Every
// MFT record keeps its number and its attributes; every non-resident attribute gets new
// clusters packed one after another from cluster 0. The tree is walked from the root,
// each reachable file copied once; each directory's index is rebuilt from the entries it
// keeps, so entries of excluded or vanished files go without taking any sibling along.
// The new MFT goes to its clusters while it is built, whatever of it a fixed budget of
// memory does not hold; the rest of it, its mirror and bitmap, the volume bitmap and both
// boot sectors are written at the end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/copy/custom_drive_clone.h"
#include "engine/copy/extent_list.h"
#include "engine/copy/forward_copy.h"
#include "engine/ntfs/ntfs_index.h"
#include "engine/ntfs/ntfs_loaded_file.h"
#include "engine/ntfs/ntfs_volume.h"
#include "engine/ntfs/rebuild/ntfs_mft_channel.h"
#include "engine/ntfs/rebuild/ntfs_mft_store.h"

// The path of the entry being copied, in characters; a deeper tree is no tree we can name.
inline constexpr std::size_t kNtfsPathChars = 1024;
// Directories nested deeper than this are taken for a corrupt (cyclic) tree.
inline constexpr std::uint32_t kMaxNtfsDirectoryDepth = 256;
inline constexpr std::uint64_t kNoReference = ~std::uint64_t{0};

// The non-sparse source extents laid end to end from `start` (consecutive ones merged),
// each sparse extent kept as a sparse run of its length. Both volumes have the same
// cluster size. false when memory runs out.
bool PlanDestinationExtents(const ExtentList& source, std::uint64_t start, ExtentList& out);

class clNtfsDriveFoldersClone : public clCustomDriveClone {
public:
  explicit clNtfsDriveFoldersClone(clKestovarProcess* process = nullptr) : clCustomDriveClone(process) {}

  std::uint32_t Prepare() override;
  std::uint32_t Run() override;

  // Rebuild state, reset by every walk.
  std::uint64_t nextFreeCluster = 0;
  std::uint64_t bitmapCluster = 0, bitmapClusters = 0;
  std::uint64_t mftCluster = 0, mftClusters = 0;
  std::uint64_t mftBitmapCluster = 0, mftBitmapClusters = 0, mftBitmapBytes = 0;
  std::uint64_t mirrorCluster = 0, mirrorClusters = 0;
  std::uint64_t rootReference = 0;
  std::uint64_t objIdReference = kNoReference;
  std::vector<std::uint8_t> newMftBitmap;
  clNtfsMftStore newMft;
  // The memory the new MFT may take besides its pinned pages; tests make it small.
  void SetMftStoreBudget(std::uint64_t bytes) { mftStoreBytes = bytes; }
  // What the last walk's store moved, kept past its end for whoever measures it.
  struct MftStoreCounts {
    std::uint64_t pagesRead = 0, pagesWritten = 0, peakBytes = 0;
  };
  MftStoreCounts lastMftStore;

protected:
  enum class Handler { Generic, Bitmap, Mft, Mirror, LogFile, BadClusters };
  enum class IndexKind { Directory, ObjectId };

  // One attribute copied into a new record: room runs from its start to where the
  // record's end marker must still fit; length is the copy's current length.
  struct AttributeSlot {
    std::span<std::uint8_t> room;
    std::uint32_t length = 0;
    std::span<std::uint8_t> bytes() const { return room.first(length); }
  };

  // A directory's index as the destination gets it.
  struct RebuiltIndex {
    std::vector<std::uint8_t> rootValue;  // index root value: root header, index header, entries
    std::vector<std::uint8_t> blocks;     // blockCount protected index records
    std::uint32_t blockCount = 0;
    std::u16string_view name;
    // Where the allocation went: clusters from firstCluster, dataBytes of index records
    // (blocks and, when the source's parts reach further, unused records after them).
    // Every part of the source keeps its VCN range in its record; the last one takes
    // what lies beyond.
    std::uint64_t firstCluster = 0;
    std::uint64_t clusters = 0;
    std::uint64_t dataBytes = 0;
    std::uint64_t partsEnd = 0;  // the VCN past the source's last part; 0 with one part
  };

  std::uint32_t Walk() override;
  void FreeTables() override;

  std::uint32_t CountUsedClusters(std::uint64_t& used);
  std::uint32_t PrepareRebuild();
  // The new records of a loaded file, base first, each set up from its source record.
  std::uint32_t NewRecords(const LoadedFile& file, clMftRecordPins& out);
  std::uint32_t CopySystemFile(std::uint64_t record, Handler handler);
  void CopyRemainingSystemFiles();
  // Copies each record's attributes through the handler; with an index, the index's root,
  // allocation and bitmap are replaced by the rebuilt ones.
  std::uint32_t CopyAttributes(const LoadedFile& file, const clMftRecordPins& records,
                               Handler handler, const RebuiltIndex* index = nullptr);
  std::uint32_t HandleAttribute(Handler handler, AttributeSlot& slot);
  std::uint32_t RelocateGeneric(AttributeSlot& slot);
  std::uint32_t RelocateAttribute(AttributeSlot& slot);
  void NoteRunListFault(const NtfsAttribute& attribute);
  std::uint32_t PlaceBitmap(AttributeSlot& slot);
  std::uint32_t PlaceMft(AttributeSlot& slot);
  std::uint32_t PlaceMftMirror(AttributeSlot& slot);
  std::uint32_t PlaceLogFile(AttributeSlot& slot);
  std::uint32_t PlaceBadClusters(AttributeSlot& slot);
  // count destination clusters from nextFreeCluster, marked in the volume bitmap.
  std::uint32_t TakeClusters(std::uint64_t count, std::uint64_t& first);
  void MarkClusters(std::uint64_t first, std::uint64_t count);

  std::uint32_t CopyDirectoryIndex(const LoadedFile& directory, const clMftRecordPins& records,
                                   std::size_t pathEnd, IndexKind kind);
  // The index's entries in key order, each through the entry handler.
  std::uint32_t CollectEntries(const NtfsIndex& index, std::span<std::uint8_t> node, std::uint32_t depth,
                               const LoadedFile& directory, std::size_t pathEnd, IndexKind kind,
                               std::vector<bool>& visited, std::vector<std::vector<std::uint8_t>>& kept);
  std::uint32_t RebuildIndex(const LoadedFile& directory, const NtfsIndex& source,
                             std::vector<std::vector<std::uint8_t>>& kept, RebuiltIndex& out);
  // Bytes the rebuilt root may give its entries in the record that holds it.
  std::uint64_t RootRoom(const LoadedFile& directory, const NtfsIndex& index) const;
  std::uint32_t RebuildIndexRoot(const RebuiltIndex& index, AttributeSlot& slot);
  // Takes the allocation's clusters and writes the blocks there; partsEnd = the VCN past
  // the source's last part (0 when the allocation is one part).
  std::uint32_t PlaceIndexAllocation(RebuiltIndex& index, std::uint64_t partsEnd);
  std::uint32_t RelocateIndexAllocation(const RebuiltIndex& index, AttributeSlot& slot);
  std::uint32_t RebuildIndexBitmap(const RebuiltIndex& index, AttributeSlot& slot);

  // Appends the entry as the destination keeps it to `kept`, or nothing when it is dropped.
  std::uint32_t CopyIndexEntry(const LoadedFile& directory, std::span<std::uint8_t> entry, std::size_t pathEnd,
                               std::vector<std::vector<std::uint8_t>>& kept);
  bool KeepObjectIdEntry(std::span<const std::uint8_t> entry) const;
  void MergeAttributeParts(const clMftRecordPins& records);
  // A copied file that may have names in folders left out is looked at again once the walk
  // knows which folders were copied: one with an attribute list, or with a name in a folder
  // other than `folder` (the one it was found in; kNoReference for none).
  std::uint32_t NoteNamesElsewhere(const LoadedFile& file, std::uint64_t folder);
  std::uint32_t CopyObjectIdIndex();

  // Takes out of every copied record the names it has in folders that were not copied.
  std::uint32_t DropNamesInLeftOutFolders();
  // The same for a file whose attribute list places its names; links is its count.
  std::uint32_t DropListedNames(std::uint64_t number, std::uint16_t& links);
  std::uint32_t WriteMetadata();
  // After the walk: a base record in use that was neither copied nor left out, whose
  // folder was copied, lost the index entry that names it (an entry pointing elsewhere).
  // The rebuild would drop that file; CLONE_FORMAT_ERROR with unlistedFile set says so.
  std::uint32_t FindUnlistedFile();
  void SetLeftOut(std::uint64_t record);
  bool LeftOut(std::uint64_t record) const { return record < leftOut.size() && leftOut[record]; }

  // An image or a disk mounted nowhere: nothing changes it between two reads, so what was
  // read once serves every walk.
  bool SourceIdle() const;
  bool RecordCopied(std::uint64_t record) const;
  void SetRecordCopied(std::uint64_t record);
  std::uint64_t DestinationVolumeClusters() const;

  std::unique_ptr<clNtfsProcessVolume> volume;
  std::uint64_t sourceMftCluster = 0;
  std::uint64_t sourceMftClusters = 0;  // the source MFT's allocation
  bool mftSplit = false;                // its data continues in extension records
  std::uint64_t newRecordCount = 0;  // records newMft holds
  std::uint64_t mftStoreBytes = kMftStoreBytes;
  clNtfsMftChannel mftChannel;
  std::uint64_t usedClusters = 0;    // source clusters in use when last counted
  std::size_t rootEnd = 0;           // where names of the root's entries go in the path
  std::uint32_t depth = 0;           // directories being walked
  std::uint64_t attributeRecord = 0; // the source record whose attributes are being copied
  std::vector<bool> leftOut;         // records excluded on purpose (page file, live paths ...)
  clForwardCopy fileData;            // the files' contents, copied once the walk is over
};
