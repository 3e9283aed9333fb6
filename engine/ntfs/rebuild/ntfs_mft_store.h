#pragma once
// The destination MFT while it is being built. A volume of millions of files has an MFT of
// gigabytes, more than a 32-bit process can hold, so only a fixed number of pages stay in
// memory; the least recently used ones go to their place in the new MFT on the
// destination (records protected by their update sequence), and come back from there
// (un-protected) when an edit needs them again. A page never made is a run of empty records, made without
// a read. Pages pinned by a file whose attributes are being copied never leave, nor do the
// first records (the system files, whose first ones the mirror repeats).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What the store keeps in memory besides the pinned pages, unless told otherwise.
inline constexpr std::uint64_t kMftStoreBytes = 0x200000;

// A new record with nothing in it but the end marker.
void EmptyMftRecord(std::span<std::uint8_t> record, std::uint64_t number);

// Where evicted pages go and come back from: byteCount bytes at byte `offset` of the new
// MFT, offsets and counts whole destination sectors.
class clMftPageChannel {
public:
  virtual ~clMftPageChannel() = default;
  virtual bool WriteMftBytes(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual bool ReadMftBytes(std::uint64_t offset, std::span<std::uint8_t> bytes) = 0;
};

class clNtfsMftStore {
public:
  clNtfsMftStore() = default;
  clNtfsMftStore(const clNtfsMftStore&) = delete;
  clNtfsMftStore& operator=(const clNtfsMftStore&) = delete;

  // records of recordBytes in an MFT of mftBytes, written in pages of whole sectors;
  // headRecords stay in memory throughout. Nothing is read or made yet.
  std::uint32_t Start(std::uint64_t records, std::uint32_t recordBytes, std::uint32_t sectorBytes,
                      std::uint64_t mftBytes, std::uint64_t headRecords, std::uint64_t budgetBytes);
  // Once the new MFT has its place pages may leave memory through the channel (not owned).
  // keepOnly: a walk that writes nothing; evicted pages are dropped, only records named
  // by Keep survive (in memory), which is all a later edit of such a walk looks at.
  void Place(clMftPageChannel* channel, bool keepOnly);
  void Clear();

  // The record's bytes, valid until its Unpin; fresh: the caller makes it anew, so an
  // evicted page needs no read for it. A failed write or read-back gives its code.
  std::uint32_t Pin(std::uint64_t record, bool fresh, std::span<std::uint8_t>& out);
  void Unpin(std::uint64_t record);
  // The record is looked at again at the end.
  std::uint32_t Keep(std::uint64_t record);
  // Records named by Keep, ascending, once each.
  std::vector<std::uint64_t> KeptRecords() const;

  // Every page out in ascending order, made or not; then the first `bytes` of the MFT,
  // protected, for the mirror.
  std::uint32_t Flush();
  std::uint32_t HeadBytes(std::uint64_t bytes, std::vector<std::uint8_t>& out) const;

  std::uint64_t RecordCount() const { return records_; }
  // Pages read back from the destination and written to it since Start.
  std::uint64_t PagesRead() const { return pagesRead_; }
  std::uint64_t PagesWritten() const { return pagesWritten_; }
  // The most page memory held at once since Start.
  std::uint64_t PeakBytes() const { return peakSlots_ * pageBytes_; }

private:
  static constexpr std::uint32_t kNoSlot = ~std::uint32_t{0};
  struct Slot {
    std::uint64_t page = 0;
    std::uint32_t pins = 0;
    std::uint32_t older = kNoSlot, newer = kNoSlot;  // the unpinned slots, least recent first
    bool used = false;
  };

  std::span<std::uint8_t> SlotBytes(std::uint32_t slot);
  std::uint32_t PageSlot(std::uint64_t page, bool fresh, std::uint32_t& slot);
  std::uint32_t FreeSlot(std::uint32_t& slot);
  std::uint32_t Evict(std::uint32_t slot);
  std::uint32_t WritePage(std::uint64_t page, std::span<const std::uint8_t> bytes);
  void FillEmpty(std::uint64_t page, std::span<std::uint8_t> bytes) const;
  void Unlink(std::uint32_t slot);
  void LinkNewest(std::uint32_t slot);
  std::uint64_t PageBytesOf(std::uint64_t page) const;

  std::uint64_t records_ = 0;
  std::uint32_t recordBytes_ = 0;
  std::uint32_t pageBytes_ = 0;
  std::uint64_t pages_ = 0;
  std::uint64_t mftBytes_ = 0;
  std::uint64_t headPages_ = 0;
  std::uint64_t slotLimit_ = 0;  // slots beyond the head held while others are free
  clMftPageChannel* channel_ = nullptr;
  bool keepOnly_ = false;
  std::uint32_t failed_ = 0;  // the first write or read that failed: the MFT is lost then

  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<std::uint8_t[]>> slotBytes_;
  std::vector<std::uint32_t> freeSlots_;
  std::uint32_t oldest_ = kNoSlot, newest_ = kNoSlot;
  std::unordered_map<std::uint64_t, std::uint32_t> resident_;  // page -> slot
  std::vector<bool> written_;                                  // pages on the destination
  std::unordered_set<std::uint64_t> kept_;
  std::unordered_map<std::uint64_t, std::vector<std::uint8_t>> keptBytes_;  // keepOnly's survivors
  std::uint64_t peakSlots_ = 0;
  std::uint64_t pagesRead_ = 0, pagesWritten_ = 0;
};

// The records of one file as NewRecords hands them out, pinned for as long as this lives.
class clMftRecordPins {
public:
  clMftRecordPins() = default;
  ~clMftRecordPins() { Release(); }
  clMftRecordPins(const clMftRecordPins&) = delete;
  clMftRecordPins& operator=(const clMftRecordPins&) = delete;

  std::uint32_t Add(clNtfsMftStore& store, std::uint64_t record, bool fresh);
  void Release();

  std::size_t size() const { return spans_.size(); }
  std::span<std::uint8_t> operator[](std::size_t i) const { return spans_[i]; }
  auto begin() const { return spans_.begin(); }
  auto end() const { return spans_.end(); }

private:
  clNtfsMftStore* store_ = nullptr;
  std::vector<std::span<std::uint8_t>> spans_;
  std::vector<std::uint64_t> numbers_;
};
