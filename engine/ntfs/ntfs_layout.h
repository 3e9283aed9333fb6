#pragma once
// NTFS FILE records and their attributes as the engine reads and writes them (byte
// offsets, little-endian). Index and log-file layouts have their own headers.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ntfs {

// Update sequences protect every 512-byte block of a record, whatever the sector size.
constexpr std::uint32_t kFixupBlockBytes = 512;

// MFT records of system files whose data is read as metadata.
namespace sysrec {
constexpr std::uint64_t kLogFile = 2;  // $LogFile
constexpr std::uint64_t kBitmap = 6;   // $Bitmap, the volume bitmap
}  // namespace sysrec

// Header fields shared by every protected record (FILE, INDX).
namespace rec {
constexpr std::size_t kMagic = 0;           // 4 chars
constexpr std::size_t kUpdateSeqOffset = 4; // u16
constexpr std::size_t kUpdateSeqCount = 6;  // u16, 1 + record size / 512
constexpr std::size_t kArrayMin = 8;        // the sequence array cannot start before this
}  // namespace rec

// FILE record header.
namespace mft {
constexpr std::size_t kLogSequence = 8;      // u64
constexpr std::size_t kSequence = 16;        // u16
constexpr std::size_t kLinkCount = 18;       // u16
constexpr std::size_t kFirstAttribute = 20;  // u16
constexpr std::size_t kFlags = 22;           // u16
constexpr std::size_t kBytesInUse = 24;      // u32
constexpr std::size_t kBytesAllocated = 28;  // u32, = record size
constexpr std::size_t kBaseReference = 32;   // u64, 0 for a base record
constexpr std::size_t kNextAttributeId = 40; // u16
constexpr std::size_t kRecordNumber = 44;    // u32, only when the update sequence offset >= 48
constexpr std::uint16_t kRecordNumberUsOffset = 48;
constexpr std::uint16_t kFlagInUse = 0x01;
constexpr std::uint16_t kFlagDirectory = 0x02;
constexpr std::uint16_t kInitUsOffset = 48;  // where new records keep their sequence array
}  // namespace mft

// Attribute header; resident and non-resident parts follow the common 16 bytes.
namespace attr {
constexpr std::size_t kType = 0;          // u32; kEnd ends the list
constexpr std::size_t kLength = 4;        // u32
constexpr std::size_t kNonResident = 8;   // u8
constexpr std::size_t kNameLength = 9;    // u8, characters
constexpr std::size_t kNameOffset = 10;   // u16
constexpr std::size_t kFlags = 12;        // u16
constexpr std::size_t kId = 14;           // u16
constexpr std::size_t kCommonBytes = 16;
// Resident.
constexpr std::size_t kValueLength = 16;  // u32
constexpr std::size_t kValueOffset = 20;  // u16
constexpr std::size_t kResidentBytes = 24;
// Non-resident.
constexpr std::size_t kLowestVcn = 16;       // u64, 48 bits used
constexpr std::size_t kHighestVcn = 24;      // u64, 48 bits used; all ones without clusters
constexpr std::size_t kRunListOffset = 32;   // u16
constexpr std::size_t kAllocatedSize = 40;   // u64
constexpr std::size_t kDataSize = 48;        // u64
constexpr std::size_t kInitializedSize = 56; // u64
constexpr std::size_t kNonResidentBytes = 64;

constexpr std::uint32_t kEnd = 0xFFFFFFFF;
constexpr std::uint32_t kEndMarkerBytes = 8;  // kEnd and 4 zero bytes
constexpr std::uint64_t kNoClusters = ~std::uint64_t{0};
constexpr std::uint64_t kVcnLimit = std::uint64_t{1} << 48;
constexpr std::uint32_t kAlign = 8;
// Every attribute type is a multiple of this; a record lists its attributes by type,
// lowest first.
constexpr std::uint32_t kTypeStep = 0x10;
}  // namespace attr

// Attribute types the engine handles.
namespace type {
constexpr std::uint32_t kAttributeList = 0x20;
constexpr std::uint32_t kFileName = 0x30;
constexpr std::uint32_t kData = 0x80;
constexpr std::uint32_t kIndexRoot = 0x90;
constexpr std::uint32_t kIndexAllocation = 0xA0;
constexpr std::uint32_t kBitmap = 0xB0;
}  // namespace type

// Attribute names, compared exactly.
constexpr std::u16string_view kDirectoryIndexName = u"$I30";
constexpr std::u16string_view kObjectIdIndexName = u"$O";

// One attribute-list entry.
namespace alist {
constexpr std::size_t kType = 0;        // u32
constexpr std::size_t kLength = 4;      // u16
constexpr std::size_t kNameLength = 6;  // u8, characters
constexpr std::size_t kNameOffset = 7;  // u8
constexpr std::size_t kLowestVcn = 8;   // u64
constexpr std::size_t kReference = 16;  // u64, MftReference of the record holding the attribute
constexpr std::size_t kId = 24;         // u16
constexpr std::size_t kMinBytes = 26;
}  // namespace alist

// File-name value: the resident value of a 0x30 attribute and the key of directory entries.
namespace fname {
constexpr std::size_t kParent = 0;          // u64, MftReference
constexpr std::size_t kAllocatedSize = 40;  // u64
constexpr std::size_t kRealSize = 48;       // u64
constexpr std::size_t kAttributes = 56;     // u32
constexpr std::size_t kNameLength = 64;     // u8, characters
constexpr std::size_t kNamespace = 65;      // u8
constexpr std::size_t kName = 66;           // UTF-16
constexpr std::uint32_t kDirectoryAttribute = 0x10000000;
constexpr std::uint8_t kDosNamespace = 2;
}  // namespace fname

// MftReference: record number in the low 48 bits, sequence number in the high 16.
constexpr std::uint64_t kRecordNumberMask = (std::uint64_t{1} << 48) - 1;
constexpr std::uint64_t RecordNumberOf(std::uint64_t reference) { return reference & kRecordNumberMask; }
constexpr std::uint16_t SequenceOf(std::uint64_t reference) { return static_cast<std::uint16_t>(reference >> 48); }
constexpr std::uint64_t MakeReference(std::uint64_t number, std::uint16_t sequence) {
  return (number & kRecordNumberMask) | (std::uint64_t{sequence} << 48);
}

}  // namespace ntfs
