#pragma once
// NTFS directory and object-id indexes: the index root value, the index header, index
// entries and INDX records (byte offsets, little-endian).
#include <cstddef>
#include <cstdint>

namespace ntfs {

// Index root value (resident 0x90 attribute).
namespace iroot {
constexpr std::size_t kIndexedType = 0;       // u32
constexpr std::size_t kCollation = 4;         // u32
constexpr std::size_t kRecordBytes = 8;       // u32, index record size
constexpr std::size_t kClustersPerRecord = 12;// u8; 512-byte units when a record is smaller than a cluster
constexpr std::size_t kHeader = 16;           // the index header
}  // namespace iroot

// Index header, in the root value and at kHeader of each index record. Offsets and
// sizes count from the header's own start.
namespace ihdr {
constexpr std::size_t kEntriesOffset = 0;   // u32
constexpr std::size_t kBytesInUse = 4;      // u32
constexpr std::size_t kBytesAllocated = 8;  // u32
constexpr std::size_t kFlags = 12;          // u8
constexpr std::size_t kBytes = 16;
}  // namespace ihdr

// Index entry.
namespace ientry {
constexpr std::size_t kReference = 0;  // u64, the file's MftReference
constexpr std::size_t kLength = 8;     // u16
constexpr std::size_t kKeyLength = 10; // u16
constexpr std::size_t kFlags = 12;     // u16
constexpr std::size_t kKey = 16;
constexpr std::size_t kChildVcnBytes = 8;  // the last 8 bytes of an entry with a child node
constexpr std::uint16_t kFlagHasChild = 0x01;
constexpr std::uint16_t kFlagLast = 0x02;
// Entries this short carry no file-name key: the end entries.
constexpr std::uint32_t kMaxEndEntryBytes = 82;
}  // namespace ientry

// INDX record.
namespace indx {
constexpr std::size_t kVcn = 16;     // u64, this record's VCN in the allocation
constexpr std::size_t kHeader = 24;  // the index header
// Index VCNs count 512-byte units when an index record is smaller than a cluster.
constexpr std::uint32_t kSmallVcnUnit = 512;
}  // namespace indx

}  // namespace ntfs
