/*
 * Turns a record that failed to load into a sentence naming the first check it fails. ReadRaw
 * fetches the bytes with their fixups still in place, and DescribeNtfsRecordBytes repeats the
 * checks of ValidateFileRecord on them without changing anything. The order of the checks matters,
 * because later ones index with values that earlier ones have bounded.
 */
#include "engine/ntfs/ntfs_record_fault.h"

#include <cstring>
#include <new>
#include <vector>

#include "base/byte_order.h"
#include "engine/copy/custom_drive_read.h"
#include "engine/ntfs/ntfs_geometry.h"
#include "engine/ntfs/ntfs_layout.h"
#include "engine/ntfs/ntfs_result.h"

namespace {

// The record's bytes as the volume holds them, no check applied; false when unreadable.
bool ReadRaw(clCustomDriveRead& source, std::uint64_t number, std::vector<std::uint8_t>& out) {
  const VolumeGeometry& g = source.geometry;
  const std::uint32_t size = g.mftRecordBytes;
  const std::uint32_t bps = g.bytesPerSector;
  if (bps == 0 || size == 0 || size > kMaxNtfsRecordBytes || number >= source.mftRecordCount) return false;
  const std::uint64_t at = number * size;
  // A record need not start on a sector boundary. With 4096-byte sectors, record 5 of 1024 bytes
  // starts at byte 5120, so one sector is read and the record is copied from offset 1024 in it.
  const std::uint32_t within = static_cast<std::uint32_t>(at % bps);
  const std::uint32_t sectors = (within + size + bps - 1) / bps;
  std::vector<std::uint8_t> staging;
  try {
    staging.assign(std::size_t{sectors} * bps, 0);
    out.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!ReadExtentSectors(source, source.mftExtents, staging, at / bps, sectors)) return false;
  std::memcpy(out.data(), staging.data() + within, size);
  return true;
}

}  // namespace

std::string DescribeNtfsRecordFault(clCustomDriveRead& source, std::uint64_t number) {
  std::vector<std::uint8_t> r;
  if (!ReadRaw(source, number, r)) return "MFT record " + std::to_string(number) + " cannot be read";
  return DescribeNtfsRecordBytes(r, number);
}

std::string DescribeNtfsRecordBytes(std::span<const std::uint8_t> r, std::uint64_t number) {
  const std::string name = "MFT record " + std::to_string(number);
  if (r.size() < ntfs::kFixupBlockBytes || r.size() % ntfs::kFixupBlockBytes != 0) return name + " has no usable size";
  if (std::memcmp(r.data(), "FILE", 4) != 0) return name + " is not a FILE record";
  const std::uint32_t size = static_cast<std::uint32_t>(r.size());
  if (le32(r, ntfs::mft::kBytesAllocated) != size) return name + " gives a wrong size for itself";
  if (le32(r, ntfs::mft::kBytesInUse) > size) return name + " uses more bytes than it has";
  const std::uint32_t usa = le16(r, ntfs::rec::kUpdateSeqOffset);
  const std::uint32_t count = le16(r, ntfs::rec::kUpdateSeqCount);
  // The same limits as FindSequenceArray; they also keep the read at usa inside the first block.
  if (count != size / ntfs::kFixupBlockBytes + 1 || usa < ntfs::rec::kArrayMin ||
      usa + 2 * count > ntfs::kFixupBlockBytes - 2) {
    return name + " has a broken update sequence array";
  }
  if (le16(r, ntfs::mft::kFirstAttribute) < usa + 2 * count) return name + " has its attributes inside its header";
  const std::uint16_t sequence = le16(r, usa);
  for (std::uint32_t k = 0; k + 1 < count; ++k) {
    // Blocks are numbered from 0 in the message, so block 1 is the one ending at byte 1024.
    if (le16(r, (k + 1) * ntfs::kFixupBlockBytes - 2) != sequence) {
      return name + " fails its update sequence (fixup) check in block " + std::to_string(k);
    }
  }
  // The record is sound by itself, so the cause is put down to what it refers to.
  return name + " is inconsistent with its attribute list or extension records";
}
