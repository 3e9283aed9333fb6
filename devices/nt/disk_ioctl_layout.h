#pragma once
// The records of the disk and storage control requests (values little-endian, offsets as
// a 32-bit program sees them).
#include <cstddef>
#include <cstdint>

// STORAGE_PROPERTY_QUERY.
namespace property_query {
constexpr std::size_t kPropertyId = 0;  // u32
constexpr std::size_t kQueryType = 4;   // u32, 0 = PropertyStandardQuery
constexpr std::size_t kBytes = 12;      // with AdditionalParameters and padding
constexpr std::uint32_t kStorageDeviceProperty = 0;
constexpr std::uint32_t kStorageAdapterProperty = 1;
}  // namespace property_query

// STORAGE_DEVICE_DESCRIPTOR; texts lie behind it at the given offsets.
namespace device_descriptor {
constexpr std::size_t kVersion = 0;                // u32
constexpr std::size_t kSize = 4;                   // u32, bytes of the whole answer
constexpr std::size_t kDeviceType = 8;             // u8
constexpr std::size_t kRemovableMedia = 10;        // u8, boolean
constexpr std::size_t kVendorIdOffset = 12;        // u32, 0 = none
constexpr std::size_t kProductIdOffset = 16;       // u32
constexpr std::size_t kProductRevisionOffset = 20; // u32
constexpr std::size_t kSerialNumberOffset = 24;    // u32
constexpr std::size_t kBusType = 28;               // u32, STORAGE_BUS_TYPE
constexpr std::size_t kBytes = 40;                 // the first query's buffer
constexpr std::size_t kAdapterBytes = 32;          // STORAGE_ADAPTER_DESCRIPTOR
constexpr std::size_t kOtherBytes = 16;
}  // namespace device_descriptor

// STORAGE_DEVICE_NUMBER.
namespace device_number {
constexpr std::size_t kDeviceType = 0;       // u32, 7 = FILE_DEVICE_DISK
constexpr std::size_t kDeviceNumber = 4;     // u32
constexpr std::size_t kPartitionNumber = 8;  // u32
constexpr std::size_t kBytes = 12;
}  // namespace device_number

// DISK_GEOMETRY.
namespace disk_geometry {
constexpr std::size_t kCylinders = 0;           // i64
constexpr std::size_t kMediaType = 8;           // u32
constexpr std::size_t kTracksPerCylinder = 12;  // u32
constexpr std::size_t kSectorsPerTrack = 16;    // u32
constexpr std::size_t kBytesPerSector = 20;     // u32
constexpr std::size_t kBytes = 24;
}  // namespace disk_geometry

// GET_LENGTH_INFORMATION.
namespace length_info {
constexpr std::size_t kLength = 0;  // i64, bytes
constexpr std::size_t kBytes = 8;
}  // namespace length_info

// DRIVE_LAYOUT_INFORMATION with its PARTITION_INFORMATION entries.
namespace drive_layout {
constexpr std::size_t kPartitionCount = 0;  // u32
constexpr std::size_t kSignature = 4;       // u32
constexpr std::size_t kFirstEntry = 8;
constexpr std::size_t kEntryBytes = 32;
// Fields of one entry, relative to the entry.
constexpr std::size_t kStartingOffset = 0;       // i64, bytes
constexpr std::size_t kPartitionLength = 8;      // i64, bytes
constexpr std::size_t kHiddenSectors = 16;       // u32
constexpr std::size_t kPartitionNumber = 20;     // u32
constexpr std::size_t kPartitionType = 24;       // u8
constexpr std::size_t kBootIndicator = 25;       // u8, boolean
constexpr std::size_t kRecognizedPartition = 26; // u8, boolean
constexpr std::size_t kRewritePartition = 27;    // u8, boolean
}  // namespace drive_layout

// SCSI_ADDRESS.
namespace scsi_address {
constexpr std::size_t kLength = 0;      // u32
constexpr std::size_t kPortNumber = 4;  // u8
constexpr std::size_t kPathId = 5;      // u8
constexpr std::size_t kTargetId = 6;    // u8
constexpr std::size_t kLun = 7;         // u8
constexpr std::size_t kBytes = 8;
}  // namespace scsi_address
