/*
 * Checks, unprotects, protects and initializes NTFS records in place. FindSequenceArray is the
 * shared gate: ApplyFixups and ProtectRecord touch nothing until it has bounded the array, and
 * each undoes the other. ValidateFileRecord checks the FILE header first and ends in ApplyFixups,
 * so a record it accepts is already restored and would normally fail a second pass.
 */
#include "engine/ntfs/ntfs_record.h"

#include <algorithm>

#include "base/byte_order.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_layout.h"

namespace {

using ntfs::kFixupBlockBytes;

// The sequence array's offset and entry count when they fit the record; count 0 otherwise.
struct SequenceArray {
  std::uint32_t offset = 0;
  std::uint32_t count = 0;
};

SequenceArray FindSequenceArray(std::span<const std::uint8_t> record) {
  const std::size_t size = record.size();
  if (size < kFixupBlockBytes || size % kFixupBlockBytes != 0 || size > kMaxNtfsRecordBytes) return {};
  const std::uint32_t offset = le16(record, ntfs::rec::kUpdateSeqOffset);
  const std::uint32_t count = le16(record, ntfs::rec::kUpdateSeqCount);
  // A zero count wraps to a huge value and fails the comparison as well. A 1024-byte record needs
  // count 3: the sequence number plus one saved word per block.
  if (count - 1 != size / kFixupBlockBytes || count == 0) return {};
  // The array must not overlap the header fields that locate it, nor the bytes it restores.
  if (offset < ntfs::rec::kArrayMin || offset + 2 * count > kFixupBlockBytes - 2) return {};
  return {offset, count};
}

// Offset of the protected last two bytes of a block: 510 for block 0, 1022 for block 1.
std::size_t BlockTail(std::uint32_t block) { return (std::size_t{block} + 1) * kFixupBlockBytes - 2; }

}  // namespace

bool ApplyFixups(std::span<std::uint8_t> record) {
  const SequenceArray a = FindSequenceArray(record);
  if (a.count == 0) return false;
  const std::uint16_t usn = le16(record, a.offset);
  const std::uint32_t blocks = a.count - 1;
  // Every tail is compared before the first one is restored, so a mismatch in a late block leaves
  // the record as it was.
  for (std::uint32_t k = 0; k < blocks; ++k) {
    if (le16(record, BlockTail(k)) != usn) return false;
  }
  for (std::uint32_t k = 0; k < blocks; ++k) put16(record, BlockTail(k), le16(record, a.offset + 2 * (k + 1)));
  return true;
}

bool ProtectRecord(std::span<std::uint8_t> record) {
  const SequenceArray a = FindSequenceArray(record);
  if (a.count == 0) return false;
  const std::uint16_t usn = le16(record, a.offset);
  for (std::uint32_t k = 0; k + 1 < a.count; ++k) {
    // The tail is saved before the next line overwrites it. Entry 0 of the array is the sequence
    // number itself, so block k uses entry k + 1.
    put16(record, a.offset + 2 * (k + 1), le16(record, BlockTail(k)));
    put16(record, BlockTail(k), usn);
  }
  return true;
}

bool ValidateFileRecord(std::span<std::uint8_t> record) {
  if (record.size() < kFixupBlockBytes) return false;
  if (!std::equal(record.begin(), record.begin() + 4, "FILE")) return false;
  const std::uint32_t allocated = le32(record, ntfs::mft::kBytesAllocated);
  const std::uint32_t inUse = le32(record, ntfs::mft::kBytesInUse);
  if (allocated != record.size() || inUse > allocated) return false;
  const std::uint32_t arrayEnd =
      le16(record, ntfs::rec::kUpdateSeqOffset) + 2u * le16(record, ntfs::rec::kUpdateSeqCount);
  if (le16(record, ntfs::mft::kFirstAttribute) < arrayEnd) return false;
  return ApplyFixups(record);
}

bool InitFileRecord(std::span<std::uint8_t> record) {
  const std::size_t size = record.size();
  if (size < kFixupBlockBytes || size % kFixupBlockBytes != 0 || size > kMaxNtfsRecordBytes) return false;
  std::fill(record.begin(), record.end(), std::uint8_t{0});
  std::copy_n("FILE", 4, record.begin());
  const std::uint16_t count = static_cast<std::uint16_t>(size / kFixupBlockBytes + 1);
  put16(record, ntfs::rec::kUpdateSeqOffset, ntfs::mft::kInitUsOffset);
  put16(record, ntfs::rec::kUpdateSeqCount, count);
  put32(record, ntfs::mft::kBytesAllocated, static_cast<std::uint32_t>(size));
  const std::uint32_t arrayEnd = ntfs::mft::kInitUsOffset + 2u * count;
  // For 1024 bytes count is 3, the array ends at 48 + 6 = 54 and the first attribute goes to 56.
  const std::uint32_t first = (arrayEnd + ntfs::attr::kAlign - 1) & ~(ntfs::attr::kAlign - 1);
  put16(record, ntfs::mft::kFirstAttribute, static_cast<std::uint16_t>(first));
  return true;
}

std::uint64_t RecordReference(std::span<const std::uint8_t> record, std::uint64_t number) {
  if (record.size() < ntfs::mft::kRecordNumber + 4) return ntfs::MakeReference(number, 0);
  const std::uint16_t sequence = le16(record, ntfs::mft::kSequence);
  // With a lower array offset the array may occupy the bytes of the stored number, so the caller's
  // number is kept.
  if (le16(record, ntfs::rec::kUpdateSeqOffset) >= ntfs::mft::kRecordNumberUsOffset) {
    number = le32(record, ntfs::mft::kRecordNumber);
  }
  return ntfs::MakeReference(number, sequence);
}
