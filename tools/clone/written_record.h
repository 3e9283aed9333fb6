#pragma once
// What the clone meant the destination to hold, kept without a second copy of the data:
// per written range of at most one block (1 MiB of LBAs, never across a block's
// boundary) the sum of its sectors' values, and the ranges the dock copied between its
// bays by themselves, which are compared against the source. Memory grows by about 24
// bytes per written MiB plus one entry per gap between writes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk/disk_sector.h"

// One stretch the destination does not hold as written. first <= last.
struct clVerifyMismatch {
  std::uint64_t first = 0;
  std::uint64_t last = 0;  // inclusive
  bool unreadable = false; // the destination refused to read it back
};

struct clVerifyProgress {
  virtual ~clVerifyProgress() = default;
  // done <= total, both in sectors; called after every read.
  virtual void OnVerify(std::uint64_t done, std::uint64_t total) = 0;
};

class clWrittenRecord {
public:
  explicit clWrittenRecord(std::uint32_t sectorSize);

  // Called before [lba, lba + count) is written: what is recorded there is dropped. The
  // ranges overwritten only in part are read back from destination now and checked,
  // since their values cannot be split otherwise.
  void Overwriting(std::uint64_t lba, std::uint64_t count, clSectorDisk& destination);
  // A write the destination accepted, after Overwriting for its sectors.
  void AddWrite(std::uint64_t lba, const std::uint8_t* data, std::uint64_t count);
  // A copy from source to destination that did not pass through the computer, after
  // Overwriting for its destination sectors.
  void AddDirect(std::uint64_t sourceLba, std::uint64_t destinationLba, std::uint64_t count);

  // Sectors the verification will read from the destination.
  std::uint64_t SectorsToVerify() const;
  // Reads everything recorded back from destination (and the source of direct copies,
  // whose unreadable sectors count as zeros, as the clone wrote them) and answers the
  // ranges that differ, sorted and merged, with those already found while recording.
  std::vector<clVerifyMismatch> Verify(clSectorDisk& destination, clSectorDisk& source, clVerifyProgress* progress);
  // False when memory ran out while recording: part of the clone is not verified.
  bool Complete() const { return complete_; }

private:
  struct clRange {
    std::uint64_t count = 0;  // first + count never crosses a block boundary
    std::uint64_t value = 0;  // sum of SectorValue over the range
  };
  struct clDirect {
    std::uint64_t sourceLba = 0;
    std::uint64_t destinationLba = 0;
    std::uint64_t count = 0;
  };
  std::uint64_t Block(std::uint64_t lba) const { return lba / blockSectors_; }
  // Drops what [lba, lba + count) overwrites, keeping the parts of ranges outside it.
  void Forget(std::uint64_t lba, std::uint64_t count, clSectorDisk& destination);
  void Insert(std::uint64_t first, std::uint64_t count, std::uint64_t value);
  void Mismatch(std::uint64_t first, std::uint64_t count, bool unreadable);

  std::uint32_t sectorSize_;
  std::uint64_t blockSectors_;
  std::map<std::uint64_t, clRange> ranges_;  // by first LBA; ranges never overlap
  std::vector<clDirect> direct_;             // destination ranges never overlap
  std::vector<clVerifyMismatch> found_;
  bool complete_ = true;
};

// "LBA 100-107 (8 sectors)" or "LBA 100".
std::string DescribeMismatch(const clVerifyMismatch& mismatch);
