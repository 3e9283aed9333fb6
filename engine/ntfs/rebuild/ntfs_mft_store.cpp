/*
 * Pages the records of a new MFT through a limited set of memory slots, so that the whole table
 * need not fit in memory. Start sizes the pages and pins the head; Place, called after it, allows
 * eviction. Each edit then goes through Pin, which finds or loads the page, and Unpin, which
 * queues it for eviction once nobody holds it. Records are unprotected in the slots, and update
 * sequence protection is applied to copies on their way out. Flush writes what is still in memory
 * or was never made, and HeadBytes copies the first records. A failed channel transfer is
 * remembered in failed_, and Pin and Flush refuse from then on.
 */
#include "engine/ntfs/rebuild/ntfs_mft_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "base/arith.h"
#include "base/byte_order.h"
#include "engine/copy/clone_result.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_record.h"

namespace {

// Pages larger than this would make a pinned file cost more than its records.
constexpr std::uint32_t kMaxPageBytes = 0x10000;
// Even a tiny budget keeps a few pages, so that one file's records can be in memory at once.
constexpr std::uint64_t kMinSlots = 4;

// Gates ProtectRecord on the way out, so bytes without the signature are written unchanged.
// PageSlot is stricter and treats a page read back without it as a failure.
bool IsFileRecord(std::span<const std::uint8_t> record) {
  return record.size() >= 4 && std::memcmp(record.data(), "FILE", 4) == 0;
}

}  // namespace

// Expects a span of one whole record. The end marker goes where InitFileRecord put the first
// attribute, so the bytes in use are that offset plus the marker. The record number stored here is
// what PageSlot compares when the page is read back.
void EmptyMftRecord(std::span<std::uint8_t> record, std::uint64_t number) {
  InitFileRecord(record);
  const std::uint16_t first = le16(record, ntfs::mft::kFirstAttribute);
  put32(record, first, ntfs::attr::kEnd);
  put32(record, first + 4u, 0);
  put32(record, ntfs::mft::kBytesInUse, first + ntfs::attr::kEndMarkerBytes);
  put32(record, ntfs::mft::kRecordNumber, static_cast<std::uint32_t>(number));
  put16(record, ntfs::mft::kInitUsOffset, 1);
}

// Drops any earlier state first, so Place and Keep must come after this call. On failure the store
// is left empty, with no records to pin.
std::uint32_t clNtfsMftStore::Start(std::uint64_t records, std::uint32_t recordBytes, std::uint32_t sectorBytes,
                                    std::uint64_t mftBytes, std::uint64_t headRecords, std::uint64_t budgetBytes) {
  Clear();
  // Both sizes must be powers of two, so the larger is always a multiple of the smaller and a page
  // holds whole records and whole sectors.
  if (records == 0 || recordBytes == 0 || sectorBytes == 0 || !std::has_single_bit(recordBytes) ||
      !std::has_single_bit(sectorBytes)) {
    return CLONE_BAD_ARGUMENT;
  }
  // With 1024-byte records, 512-byte sectors give pages of one record, while 4096-byte sectors
  // give pages of four.
  const std::uint32_t pageBytes = std::max(recordBytes, sectorBytes);
  // Comparing by division keeps records * recordBytes from overflowing in the lines below.
  if (pageBytes > kMaxPageBytes || records > mftBytes / recordBytes) return CLONE_BAD_ARGUMENT;
  // A page is whole records and whole sectors, and the records fill whole pages.
  if (records * recordBytes % pageBytes != 0 || mftBytes % sectorBytes != 0) return CLONE_BAD_ARGUMENT;
  records_ = records;
  recordBytes_ = recordBytes;
  pageBytes_ = pageBytes;
  pages_ = records * recordBytes / pageBytes;
  mftBytes_ = mftBytes;
  // Rounded up to whole pages: 27 head records of 1024 bytes on 4096-byte pages take 27648 bytes,
  // so 7 pages stay and record 27 stays with them.
  headPages_ = std::min(pages_, CeilDiv64(std::min(headRecords, records) * recordBytes, pageBytes));
  // A budget of 0x200000 bytes and 4096-byte pages give 512 slots; the head's pages come on top of
  // that.
  slotLimit_ = std::max(kMinSlots, budgetBytes / pageBytes);
  try {
    written_.assign(static_cast<std::size_t>(pages_), false);
    resident_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(pages_, headPages_ + slotLimit_)));
    freeSlots_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(pages_, slotLimit_)));
  } catch (const std::bad_alloc&) {
    Clear();
    return CLONE_NO_MEMORY;
  }
  // No channel is set yet, so FreeSlot only allocates here and nothing can be evicted while the
  // head is being made.
  for (std::uint64_t page = 0; page < headPages_; ++page) {
    std::uint32_t slot = kNoSlot;
    const std::uint32_t r = PageSlot(page, true, slot);
    if (r != CLONE_OK) {
      Clear();
      return r;
    }
    // PageSlot has just linked the slot as evictable. Off the list and with one pin that no Unpin
    // matches, it stays put as long as callers balance their own pins.
    Unlink(slot);
    slots_[slot].pins = 1;  // for good
  }
  return CLONE_OK;
}

// Until a channel or keepOnly is given, FreeSlot has nowhere to evict to and keeps allocating past
// the limit.
void clNtfsMftStore::Place(clMftPageChannel* channel, bool keepOnly) {
  channel_ = channel;
  keepOnly_ = keepOnly;
}

// Gives the page memory back as well as resetting the counters, so any span handed out by Pin is
// invalid afterwards. The channel itself is only forgotten, not destroyed.
void clNtfsMftStore::Clear() {
  records_ = 0;
  recordBytes_ = pageBytes_ = 0;
  pages_ = mftBytes_ = headPages_ = slotLimit_ = 0;
  channel_ = nullptr;
  keepOnly_ = false;
  failed_ = 0;
  slots_.clear();
  slots_.shrink_to_fit();
  slotBytes_.clear();
  slotBytes_.shrink_to_fit();
  freeSlots_.clear();
  freeSlots_.shrink_to_fit();
  oldest_ = newest_ = kNoSlot;
  resident_ = {};
  written_.clear();
  written_.shrink_to_fit();
  kept_ = {};
  keptBytes_ = {};
  peakSlots_ = 0;
  pagesRead_ = pagesWritten_ = 0;
}

std::span<std::uint8_t> clNtfsMftStore::SlotBytes(std::uint32_t slot) {
  return {slotBytes_[slot].get(), pageBytes_};
}

// Takes a slot out of the eviction list, mending both neighbours and the two ends. On a slot
// outside the list it changes nothing, since its links are kNoSlot and neither end names it.
void clNtfsMftStore::Unlink(std::uint32_t slot) {
  Slot& s = slots_[slot];
  if (s.older != kNoSlot) slots_[s.older].newer = s.newer;
  if (s.newer != kNoSlot) slots_[s.newer].older = s.older;
  if (oldest_ == slot) oldest_ = s.newer;
  if (newest_ == slot) newest_ = s.older;
  s.older = s.newer = kNoSlot;
}

// The slot must not be in the list already, as its old links are overwritten. Only unpinned slots
// belong here, because FreeSlot evicts whatever it finds from oldest_ on.
void clNtfsMftStore::LinkNewest(std::uint32_t slot) {
  Slot& s = slots_[slot];
  s.older = newest_;
  s.newer = kNoSlot;
  if (newest_ != kNoSlot) slots_[newest_].newer = slot;
  newest_ = slot;
  if (oldest_ == kNoSlot) oldest_ = slot;
}

// Numbers the records by their place in the MFT: page 3 with four records to a page starts at
// record 12.
void clNtfsMftStore::FillEmpty(std::uint64_t page, std::span<std::uint8_t> bytes) const {
  const std::uint64_t first = page * pageBytes_ / recordBytes_;
  for (std::uint32_t i = 0; i < pageBytes_ / recordBytes_; ++i) {
    EmptyMftRecord(bytes.subspan(std::size_t{i} * recordBytes_, recordBytes_), first + i);
  }
}

// Protection rewrites bytes inside each record, so it is done on a copy and the slot keeps its
// plain form. A record that cannot be protected stops the page before anything is sent.
std::uint32_t clNtfsMftStore::WritePage(std::uint64_t page, std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  try {
    out.assign(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  for (std::size_t at = 0; at < out.size(); at += recordBytes_) {
    const std::span<std::uint8_t> record(out.data() + at, recordBytes_);
    if (IsFileRecord(record) && !ProtectRecord(record)) return CLONE_WRITE_ERROR;
  }
  if (channel_ == nullptr || !channel_->WriteMftBytes(page * pageBytes_, out)) {
    failed_ = CLONE_WRITE_ERROR;
    return failed_;
  }
  ++pagesWritten_;
  return CLONE_OK;
}

// The caller must have unlinked the slot, and puts it on the free list after success. The page's
// contents are gone from memory then, apart from kept records.
std::uint32_t clNtfsMftStore::Evict(std::uint32_t slot) {
  const std::uint64_t page = slots_[slot].page;
  const std::span<std::uint8_t> bytes = SlotBytes(slot);
  if (keepOnly_) {
    const std::uint64_t first = page * pageBytes_ / recordBytes_;
    try {
      for (std::uint32_t i = 0; i < pageBytes_ / recordBytes_; ++i) {
        // Only records already named by Keep at this moment are saved; the rest of the page comes
        // back as empty records.
        if (kept_.count(first + i) == 0) continue;
        const std::span<const std::uint8_t> record = bytes.subspan(std::size_t{i} * recordBytes_, recordBytes_);
        keptBytes_[first + i].assign(record.begin(), record.end());
      }
    } catch (const std::bad_alloc&) {
      return CLONE_NO_MEMORY;
    }
  } else {
    const std::uint32_t r = WritePage(page, bytes);
    if (r != CLONE_OK) return r;
  }
  // Set under keepOnly too, where nothing was written: it then tells PageSlot to look for
  // survivors in keptBytes_.
  written_[static_cast<std::size_t>(page)] = true;
  resident_.erase(page);
  slots_[slot].used = false;
  return CLONE_OK;
}

// Tries a free slot, then eviction, then new memory. The slot returned is in neither the free list
// nor the eviction list, and its bytes are whatever was there before.
std::uint32_t clNtfsMftStore::FreeSlot(std::uint32_t& slot) {
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    return CLONE_OK;
  }
  const bool placed = channel_ != nullptr || keepOnly_;
  // The limit counts all slots, the head's included. If every slot is pinned the list is empty and
  // the store grows past its budget rather than fail.
  if (placed && oldest_ != kNoSlot && slots_.size() >= headPages_ + slotLimit_) {
    // The oldest eighth goes out at once, in MFT order: neighbours then reach the disk as
    // one write, where one page at a time in the walk's order would each be a write.
    std::vector<std::uint32_t> batch;
    // With 512 slots up to 64 pages leave together; with the minimum of 4 the division gives 0 and
    // one page still goes. The list is only read here, so running out of memory leaves it intact.
    try {
      for (std::uint32_t at = oldest_; at != kNoSlot && batch.size() < std::max<std::uint64_t>(1, slotLimit_ / 8);
           at = slots_[at].newer) {
        batch.push_back(at);
      }
    } catch (const std::bad_alloc&) {
      return CLONE_NO_MEMORY;
    }
    std::sort(batch.begin(), batch.end(), [&](std::uint32_t a, std::uint32_t b) { return slots_[a].page < slots_[b].page; });
    for (const std::uint32_t at : batch) {
      Unlink(at);
      const std::uint32_t r = Evict(at);
      if (r != CLONE_OK) return r;
      // The free list is empty on this path and Start reserved room for more than a batch, so this
      // does not allocate.
      freeSlots_.push_back(at);
    }
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    return CLONE_OK;
  }
  // Before the MFT has a place, or with every page pinned, memory is all there is.
  try {
    // Each page has its own allocation, so spans held by pins stay valid when this vector grows.
    slotBytes_.push_back(std::make_unique<std::uint8_t[]>(pageBytes_));
    slots_.emplace_back();
  } catch (const std::bad_alloc&) {
    // Both vectors are indexed by the same slot number, so a buffer without its Slot is taken
    // back.
    if (slotBytes_.size() > slots_.size()) slotBytes_.pop_back();
    return CLONE_NO_MEMORY;
  }
  slot = static_cast<std::uint32_t>(slots_.size() - 1);
  peakSlots_ = std::max<std::uint64_t>(peakSlots_, slots_.size());
  return CLONE_OK;
}

// Leaves the page resident. A page already in memory is returned as it is, even when fresh is set;
// a new one enters the list unpinned, so Pin must take it off before another slot is asked for.
std::uint32_t clNtfsMftStore::PageSlot(std::uint64_t page, bool fresh, std::uint32_t& slot) {
  if (const auto found = resident_.find(page); found != resident_.end()) {
    slot = found->second;
    return CLONE_OK;
  }
  std::uint32_t r = FreeSlot(slot);
  if (r != CLONE_OK) return r;
  const std::span<std::uint8_t> bytes = SlotBytes(slot);
  const bool written = written_[static_cast<std::size_t>(page)];
  // A read is needed only for a page that really went to the destination and whose old contents
  // matter. All other pages start as empty records.
  if (!written || fresh || keepOnly_) {
    FillEmpty(page, bytes);
    if (written && keepOnly_) {
      const std::uint64_t first = page * pageBytes_ / recordBytes_;
      for (std::uint32_t i = 0; i < pageBytes_ / recordBytes_; ++i) {
        const auto kept = keptBytes_.find(first + i);
        if (kept != keptBytes_.end()) std::memcpy(bytes.data() + std::size_t{i} * recordBytes_, kept->second.data(), recordBytes_);
      }
    }
  } else {
    // What went out protected comes back so; a page that does not is not what was written.
    if (channel_ == nullptr || !channel_->ReadMftBytes(page * pageBytes_, bytes)) {
      failed_ = CLONE_WRITE_ERROR;
    } else {
      // Each record must carry its signature, pass its fixups and hold the number its position
      // implies; the first that does not marks the whole store as failed.
      for (std::size_t at = 0; at < bytes.size() && failed_ == 0; at += recordBytes_) {
        const std::span<std::uint8_t> record = bytes.subspan(at, recordBytes_);
        if (!IsFileRecord(record) || !ApplyFixups(record) ||
            le32(record, ntfs::mft::kRecordNumber) != (page * pageBytes_ + at) / recordBytes_) {
          failed_ = CLONE_WRITE_ERROR;
        }
      }
    }
    ++pagesRead_;
    if (failed_ != 0) {
      // The page was not entered in resident_, so its slot can be reused at once.
      freeSlots_.push_back(slot);
      return failed_;
    }
  }
  try {
    resident_.emplace(page, slot);
  } catch (const std::bad_alloc&) {
    freeSlots_.push_back(slot);
    return CLONE_NO_MEMORY;
  }
  // Taken only now because FreeSlot may grow slots_, which would leave an earlier reference
  // dangling.
  Slot& s = slots_[slot];
  s.page = page;
  s.pins = 0;
  s.used = true;
  LinkNewest(slot);
  return CLONE_OK;
}

// Record 5 of 1024 bytes on 4096-byte pages lies in page 1 at byte 1024. Pins are counted per
// page, so one pinned record holds its neighbours too, and each success needs one Unpin.
std::uint32_t clNtfsMftStore::Pin(std::uint64_t record, bool fresh, std::span<std::uint8_t>& out) {
  out = {};
  if (failed_ != 0) return failed_;
  if (record >= records_) return CLONE_FORMAT_ERROR;
  const std::uint64_t page = record * recordBytes_ / pageBytes_;
  std::uint32_t slot = kNoSlot;
  // A page of several records still needs the others when one is made anew.
  const std::uint32_t r = PageSlot(page, fresh && pageBytes_ == recordBytes_, slot);
  if (r != CLONE_OK) return r;
  Slot& s = slots_[slot];
  // Only the first pin takes the slot off the eviction list; later ones just add to the count.
  if (s.pins++ == 0) Unlink(slot);
  out = SlotBytes(slot).subspan(static_cast<std::size_t>(record * recordBytes_ - page * pageBytes_), recordBytes_);
  return CLONE_OK;
}

// Unknown or unpinned records are ignored. The page becomes the most recently used when its last
// pin goes, not when it was pinned.
void clNtfsMftStore::Unpin(std::uint64_t record) {
  if (record >= records_) return;
  const auto found = resident_.find(record * recordBytes_ / pageBytes_);
  if (found == resident_.end()) return;
  Slot& s = slots_[found->second];
  if (s.pins == 0) return;
  if (--s.pins == 0) LinkNewest(found->second);
}

// Must be called before the record's page is evicted, since Evict saves only what is named by
// then. Naming a record twice has no further effect.
std::uint32_t clNtfsMftStore::Keep(std::uint64_t record) {
  if (record >= records_) return CLONE_FORMAT_ERROR;
  try {
    kept_.insert(record);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  return CLONE_OK;
}

std::vector<std::uint64_t> clNtfsMftStore::KeptRecords() const {
  std::vector<std::uint64_t> out(kept_.begin(), kept_.end());
  std::sort(out.begin(), out.end());
  return out;
}

// Slots are copied, not released, so pinned pages are included and HeadBytes works afterwards.
// Under keepOnly there is nothing to write and it succeeds at once.
std::uint32_t clNtfsMftStore::Flush() {
  if (failed_ != 0) return failed_;
  if (keepOnly_) return CLONE_OK;
  if (channel_ == nullptr || pageBytes_ == 0) return CLONE_BAD_ARGUMENT;
  // Pages still in memory and pages never made go out in one ascending sweep, as runs of
  // up to a chunk; what is already on the destination stays as it is.
  constexpr std::uint64_t kChunkBytes = 0x100000;
  // With 4096-byte pages a chunk is 256 pages. That much is reserved up front, so the resize in
  // the loop never reallocates.
  const std::uint64_t perChunk = std::max<std::uint64_t>(1, kChunkBytes / pageBytes_);
  std::vector<std::uint8_t> chunk;
  try {
    chunk.reserve(static_cast<std::size_t>(perChunk * pageBytes_));
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  std::uint64_t chunkPage = 0;
  // Writes the collected run, which starts at chunkPage and has no gaps; an empty run counts as
  // success.
  const auto send = [&]() {
    if (chunk.empty()) return true;
    if (!channel_->WriteMftBytes(chunkPage * pageBytes_, chunk)) return false;
    pagesWritten_ += chunk.size() / pageBytes_;
    chunk.clear();
    return true;
  };
  for (std::uint64_t page = 0; page < pages_; ++page) {
    const auto found = resident_.find(page);
    // A page held only by the destination breaks the run, because a chunk goes out as one
    // contiguous write. A page that was evicted and then read back is written again, as it may
    // have been edited.
    if (found == resident_.end() && written_[static_cast<std::size_t>(page)]) {
      if (!send()) return failed_ = CLONE_WRITE_ERROR;
      continue;
    }
    if (chunk.empty()) chunkPage = page;
    const std::size_t at = chunk.size();
    chunk.resize(at + pageBytes_);
    const std::span<std::uint8_t> bytes(chunk.data() + at, pageBytes_);
    if (found != resident_.end()) {
      std::memcpy(bytes.data(), SlotBytes(found->second).data(), pageBytes_);
    } else {
      FillEmpty(page, bytes);
    }
    for (std::size_t r = 0; r < bytes.size(); r += recordBytes_) {
      const std::span<std::uint8_t> record = bytes.subspan(r, recordBytes_);
      if (IsFileRecord(record) && !ProtectRecord(record)) return CLONE_WRITE_ERROR;
    }
    written_[static_cast<std::size_t>(page)] = true;
    if (chunk.size() >= perChunk * pageBytes_ && !send()) return failed_ = CLONE_WRITE_ERROR;
  }
  if (!send()) return failed_ = CLONE_WRITE_ERROR;
  // The MFT's last cluster may end past its last whole record.
  if (mftBytes_ > pages_ * pageBytes_) {
    try {
      // Sixty pages of 1024 bytes in an MFT of 65536 bytes leave 4096 bytes, written as zeros so
      // that no old disk contents remain there.
      chunk.assign(static_cast<std::size_t>(mftBytes_ - pages_ * pageBytes_), 0);
    } catch (const std::bad_alloc&) {
      return CLONE_NO_MEMORY;
    }
    if (!channel_->WriteMftBytes(pages_ * pageBytes_, chunk)) return failed_ = CLONE_WRITE_ERROR;
  }
  return CLONE_OK;
}

// Works from memory alone, so the range must lie within the head pages that Start pinned. The
// slots are left unprotected.
std::uint32_t clNtfsMftStore::HeadBytes(std::uint64_t bytes, std::vector<std::uint8_t>& out) const {
  if (pageBytes_ == 0 || bytes > headPages_ * pageBytes_ || bytes % recordBytes_ != 0) return CLONE_BAD_ARGUMENT;
  try {
    out.assign(static_cast<std::size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  for (std::uint64_t page = 0; page * pageBytes_ < bytes; ++page) {
    const auto found = resident_.find(page);
    if (found == resident_.end()) return CLONE_BAD_ARGUMENT;
    const std::uint64_t n = std::min<std::uint64_t>(pageBytes_, bytes - page * pageBytes_);
    std::memcpy(out.data() + page * pageBytes_, slotBytes_[found->second].get(), static_cast<std::size_t>(n));
  }
  for (std::size_t at = 0; at < out.size(); at += recordBytes_) {
    const std::span<std::uint8_t> record(out.data() + at, recordBytes_);
    if (IsFileRecord(record) && !ProtectRecord(record)) return CLONE_WRITE_ERROR;
  }
  return CLONE_OK;
}

// Records from one store only may be mixed in a set. Adding a record twice pins it twice, and
// Release undoes both.
std::uint32_t clMftRecordPins::Add(clNtfsMftStore& store, std::uint64_t record, bool fresh) {
  if (store_ != nullptr && store_ != &store) return CLONE_BAD_ARGUMENT;
  try {
    // Room is made before pinning, so the pushes after Pin cannot throw and leave a pin that
    // nobody releases.
    spans_.reserve(spans_.size() + 1);
    numbers_.reserve(numbers_.size() + 1);
  } catch (const std::bad_alloc&) {
    return CLONE_NO_MEMORY;
  }
  std::span<std::uint8_t> bytes;
  const std::uint32_t r = store.Pin(record, fresh, bytes);
  if (r != CLONE_OK) return r;
  store_ = &store;
  spans_.push_back(bytes);
  numbers_.push_back(record);
  return CLONE_OK;
}

// Spans taken from this set must not be used afterwards, as their pages may be evicted. The store
// must still exist here; a second call does nothing, and the set can then be filled again, even
// from another store.
void clMftRecordPins::Release() {
  if (store_ != nullptr) {
    for (const std::uint64_t record : numbers_) store_->Unpin(record);
  }
  spans_.clear();
  numbers_.clear();
  store_ = nullptr;
}
