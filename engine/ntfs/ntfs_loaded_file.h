#pragma once
// A file of the source MFT as the clone uses it: its base record, the extension records
// its attribute list names, and every attribute of them in order.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/alloc.h"
#include "engine/copy/extent_list.h"
#include "engine/ntfs/ntfs_attribute.h"
#include "engine/ntfs/ntfs_volume.h"

// Attribute lists on real volumes stay far below this; a longer one is refused before it
// is read.
inline constexpr std::uint64_t kMaxAttributeListBytes = 0x100000;

// One FILE record's bytes, held or borrowed (a record inside a captured MFT).
class RecordHolder {
public:
  RecordHolder() = default;
  static RecordHolder Own(BlockPtr<std::uint8_t> block, std::uint32_t size);
  static RecordHolder Borrow(std::span<std::uint8_t> bytes);

  std::span<std::uint8_t> bytes() const { return {data_, size_}; }
  bool owned() const { return block_ != nullptr; }
  bool empty() const { return size_ == 0; }

private:
  BlockPtr<std::uint8_t> block_;
  std::uint8_t* data_ = nullptr;
  std::uint32_t size_ = 0;
};

struct LoadedAttribute {
  NtfsAttribute attribute;
  std::uint32_t record = 0;  // 0: the base record; k + 1: extensions[k]
};

struct LoadedFile {
  std::uint64_t number = 0;     // the record number it was loaded as
  std::uint64_t reference = 0;  // MftReference of the base record
  RecordHolder base;
  std::vector<std::uint64_t> extensionReferences;  // in attribute-list order, without duplicates
  std::vector<RecordHolder> extensions;            // one per reference
  std::vector<LoadedAttribute> attributes;         // base record's, then each extension's

  std::uint16_t flags() const;  // the base record's in-use and directory flags
  std::span<std::uint8_t> Record(std::uint32_t index) const {
    return index == 0 ? base.bytes() : extensions[index - 1].bytes();
  }
};

// Record `number` of the MFT, read through the volume's MFT extents and checked with
// ValidateFileRecord: NTFS_NOT_FOUND when number >= the record count, NTFS_READ_FAILED,
// NTFS_INVALID, NTFS_NO_MEMORY. Records smaller than a sector are cut from their sector.
std::uint32_t ReadMftRecord(clNtfsVolume& volume, std::uint64_t number, RecordHolder& out);

// The base record `number` with its extension records; see LoadFileRecords for the checks.
// NTFS_NOT_FOUND for a record out of range, not in use or not a base record.
std::uint32_t LoadFile(clNtfsVolume& volume, std::uint64_t number, LoadedFile& out);

// The same over a base record already in memory (checked with ValidateFileRecord);
// extension records are read through the volume.
std::uint32_t LoadFileRecords(clNtfsVolume& volume, std::uint64_t number, RecordHolder base, LoadedFile& out);

// The non-resident part of type and name that starts at lowestVcn; null when missing.
const NtfsAttribute* FindPart(const LoadedFile& file, std::uint32_t type, std::u16string_view name,
                              std::uint64_t lowestVcn);
// The first attribute of type and name in either form; null when missing.
const NtfsAttribute* FindNamed(const LoadedFile& file, std::uint32_t type, std::u16string_view name);

// The clusters of a non-resident attribute over all its parts, in VCN order; byteLength =
// the first part's data size. An attribute with allocated size 0 and no clusters gives an
// empty list and NTFS_OK. NTFS_INVALID for a missing first part, a size that does not
// match the clusters, a gap, a part past the allocated size or runs that do not decode.
std::uint32_t AttributeExtents(const LoadedFile& file, std::uint32_t type, std::u16string_view name,
                               std::uint32_t clusterBytes, std::uint64_t volumeClusters, ExtentList& out);

// The value of the first attribute of type and name: a resident value copied, a
// non-resident one read through its extents (data size bytes, allocated size held).
// NTFS_NOT_FOUND when there is none.
std::uint32_t ReadAttributeValue(clNtfsVolume& volume, const LoadedFile& file, std::uint32_t type,
                                 std::u16string_view name, NtfsData& out);

// Finds the MFT from its first cluster: record 0 read with the channel's ReadData and
// checked, its unnamed data attribute decoded (the first extent must start at mftCluster),
// and, when record 0 has an attribute list, the data's later parts from its extension
// records. Sets the channel's mftExtents and mftRecordCount (records the extents hold);
// both are cleared on failure.
std::uint32_t LoadMftExtents(clCustomDriveRead& source, std::uint64_t mftCluster);
