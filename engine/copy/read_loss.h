#pragma once
// Whose data a failed source read was. The strategies say what they are reading; the
// source channel tells an observer of every sector that could not be read, so a run on
// a failing disk can name what was lost instead of only where.
#include <cstdint>
#include <string>
#include <string_view>

enum class ReadOwnerKind : std::uint8_t {
  kUnknown,       // nothing named
  kFileData,      // a file's contents; the path names the file
  kBootArea,      // the boot sector and the reserved sectors after it
  kFat,           // a FAT copy; number is the copy, from 1
  kFolder,        // a FAT folder's entries (the fixed root included); the path names it
  kMftRecord,     // number is the record; its path comes later, if the walk learns it
  kFolderIndex,   // an NTFS folder's index; number is its record, the path names it
  kVolumeBitmap,  // the NTFS volume's cluster bitmap
  kMetadata,      // another structure of the file named by the path ($LogFile, streams)
  kRaw,           // a sector-by-sector copy, which knows no owner
};

struct clReadOwner {
  ReadOwnerKind kind = ReadOwnerKind::kUnknown;
  std::uint64_t number = 0;  // kFat: the copy; kMftRecord, kFolderIndex: the record
};

struct clReadLoss {
  std::uint32_t partitionIndex = 0;  // the source entry's
  std::uint64_t lba = 0;             // on the channel's disk, in its sectors
  std::uint32_t count = 0;           // sectors
  std::uint32_t sectorBytes = 0;     // the channel's sector size (a volume's own when scaled)
  clReadOwner owner;
  std::u16string_view path;          // valid during the call only; empty when none is known
};

// Told from inside the read: an implementation only records, and never reads or throws.
class clReadLossObserver {
public:
  virtual ~clReadLossObserver() = default;
  virtual void OnUnreadable(const clReadLoss& loss) = 0;
  // The walk knows the path of an MFT record (told for every record it meets, and for one
  // it found unusable).
  virtual void OnRecordNamed(std::uint32_t partitionIndex, std::uint64_t record, std::u16string_view path) {}
  // The partition's rebuild was given up for a sector-by-sector copy, and why.
  virtual void OnFallback(std::uint32_t partitionIndex, const std::string& why) {}
};

// The channel's owner for the lifetime of the scope, the previous one restored after:
// owners nest (a FAT re-read inside a file's copy).
class clReadOwnerScope {
public:
  clReadOwnerScope(clReadOwner& slot, clReadOwner owner) : slot_(slot), saved_(slot) { slot_ = owner; }
  ~clReadOwnerScope() { slot_ = saved_; }
  clReadOwnerScope(const clReadOwnerScope&) = delete;
  clReadOwnerScope& operator=(const clReadOwnerScope&) = delete;

private:
  clReadOwner& slot_;
  clReadOwner saved_;
};
