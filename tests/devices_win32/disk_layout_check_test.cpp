// The disk, storage and SCSI records the device layer builds and reads by hand, against
// the structures of the system's headers as a 32-bit program sees them.
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "devices/model/bus_kind.h"
#include "devices/nt/disk_ioctl_layout.h"
#include "devices/nt/drive_layout_request.h"
#include "devices/nt/storage_descriptor.h"
#include "devices/scsi/ata_layout.h"
#include "devices/scsi/pass_through_layout.h"
#include "disk/mbr_layout.h"
#include "os/device_io.h"

#if defined(_WIN64)
#error "the device layer's records are the 32-bit program's"
#endif

// STORAGE_PROPERTY_QUERY.
static_assert(offsetof(STORAGE_PROPERTY_QUERY, PropertyId) == property_query::kPropertyId);
static_assert(offsetof(STORAGE_PROPERTY_QUERY, QueryType) == property_query::kQueryType);
static_assert(sizeof(STORAGE_PROPERTY_QUERY) == property_query::kBytes);
static_assert(StorageDeviceProperty == property_query::kStorageDeviceProperty);
static_assert(StorageAdapterProperty == property_query::kStorageAdapterProperty);
static_assert(PropertyStandardQuery == 0);

// STORAGE_DEVICE_DESCRIPTOR and the adapter's.
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, Version) == device_descriptor::kVersion);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, Size) == device_descriptor::kSize);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, DeviceType) == device_descriptor::kDeviceType);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, RemovableMedia) == device_descriptor::kRemovableMedia);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, VendorIdOffset) == device_descriptor::kVendorIdOffset);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductIdOffset) == device_descriptor::kProductIdOffset);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductRevisionOffset) == device_descriptor::kProductRevisionOffset);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset) == device_descriptor::kSerialNumberOffset);
static_assert(offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) == device_descriptor::kBusType);
static_assert(sizeof(STORAGE_DEVICE_DESCRIPTOR) == device_descriptor::kBytes);
static_assert(sizeof(STORAGE_ADAPTER_DESCRIPTOR) == device_descriptor::kAdapterBytes);

// STORAGE_BUS_TYPE as BusKindOf reads it.
static_assert(BusKindOf(BusTypeScsi) == BusKind::Scsi && BusKindOf(BusTypeAtapi) == BusKind::Ata);
static_assert(BusKindOf(BusTypeAta) == BusKind::Ata && BusKindOf(BusType1394) == BusKind::Ieee1394);
static_assert(BusKindOf(BusTypeUsb) == BusKind::Usb && BusKindOf(BusTypeRAID) == BusKind::Raid);
static_assert(BusKindOf(BusTypeSata) == BusKind::Unknown && BusKindOf(BusTypeUnknown) == BusKind::Unknown);

// STORAGE_DEVICE_NUMBER.
static_assert(offsetof(STORAGE_DEVICE_NUMBER, DeviceType) == device_number::kDeviceType);
static_assert(offsetof(STORAGE_DEVICE_NUMBER, DeviceNumber) == device_number::kDeviceNumber);
static_assert(offsetof(STORAGE_DEVICE_NUMBER, PartitionNumber) == device_number::kPartitionNumber);
static_assert(sizeof(STORAGE_DEVICE_NUMBER) == device_number::kBytes);

// DISK_GEOMETRY and GET_LENGTH_INFORMATION.
static_assert(offsetof(DISK_GEOMETRY, Cylinders) == disk_geometry::kCylinders);
static_assert(offsetof(DISK_GEOMETRY, MediaType) == disk_geometry::kMediaType);
static_assert(offsetof(DISK_GEOMETRY, TracksPerCylinder) == disk_geometry::kTracksPerCylinder);
static_assert(offsetof(DISK_GEOMETRY, SectorsPerTrack) == disk_geometry::kSectorsPerTrack);
static_assert(offsetof(DISK_GEOMETRY, BytesPerSector) == disk_geometry::kBytesPerSector);
static_assert(sizeof(DISK_GEOMETRY) == disk_geometry::kBytes);
static_assert(offsetof(GET_LENGTH_INFORMATION, Length) == length_info::kLength);
static_assert(sizeof(GET_LENGTH_INFORMATION) == length_info::kBytes);

// DRIVE_LAYOUT_INFORMATION and PARTITION_INFORMATION.
static_assert(offsetof(DRIVE_LAYOUT_INFORMATION, PartitionCount) == drive_layout::kPartitionCount);
static_assert(offsetof(DRIVE_LAYOUT_INFORMATION, Signature) == drive_layout::kSignature);
static_assert(offsetof(DRIVE_LAYOUT_INFORMATION, PartitionEntry) == drive_layout::kFirstEntry);
static_assert(sizeof(PARTITION_INFORMATION) == drive_layout::kEntryBytes);
static_assert(offsetof(PARTITION_INFORMATION, StartingOffset) == drive_layout::kStartingOffset);
static_assert(offsetof(PARTITION_INFORMATION, PartitionLength) == drive_layout::kPartitionLength);
static_assert(offsetof(PARTITION_INFORMATION, HiddenSectors) == drive_layout::kHiddenSectors);
static_assert(offsetof(PARTITION_INFORMATION, PartitionNumber) == drive_layout::kPartitionNumber);
static_assert(offsetof(PARTITION_INFORMATION, PartitionType) == drive_layout::kPartitionType);
static_assert(offsetof(PARTITION_INFORMATION, BootIndicator) == drive_layout::kBootIndicator);
static_assert(offsetof(PARTITION_INFORMATION, RecognizedPartition) == drive_layout::kRecognizedPartition);
static_assert(offsetof(PARTITION_INFORMATION, RewritePartition) == drive_layout::kRewritePartition);

// SCSI_ADDRESS.
static_assert(offsetof(SCSI_ADDRESS, Length) == scsi_address::kLength);
static_assert(offsetof(SCSI_ADDRESS, PortNumber) == scsi_address::kPortNumber);
static_assert(offsetof(SCSI_ADDRESS, PathId) == scsi_address::kPathId);
static_assert(offsetof(SCSI_ADDRESS, TargetId) == scsi_address::kTargetId);
static_assert(offsetof(SCSI_ADDRESS, Lun) == scsi_address::kLun);
static_assert(sizeof(SCSI_ADDRESS) == scsi_address::kBytes);

// SCSI_PASS_THROUGH of a 32-bit program.
static_assert(offsetof(SCSI_PASS_THROUGH, Length) == pass_through::kLength);
static_assert(offsetof(SCSI_PASS_THROUGH, ScsiStatus) == pass_through::kScsiStatus);
static_assert(offsetof(SCSI_PASS_THROUGH, PathId) == pass_through::kPathId);
static_assert(offsetof(SCSI_PASS_THROUGH, TargetId) == pass_through::kTargetId);
static_assert(offsetof(SCSI_PASS_THROUGH, Lun) == pass_through::kLun);
static_assert(offsetof(SCSI_PASS_THROUGH, CdbLength) == pass_through::kCdbLength);
static_assert(offsetof(SCSI_PASS_THROUGH, SenseInfoLength) == pass_through::kSenseInfoLength);
static_assert(offsetof(SCSI_PASS_THROUGH, DataIn) == pass_through::kDataIn);
static_assert(offsetof(SCSI_PASS_THROUGH, DataTransferLength) == pass_through::kDataTransferLength);
static_assert(offsetof(SCSI_PASS_THROUGH, TimeOutValue) == pass_through::kTimeOutValue);
static_assert(offsetof(SCSI_PASS_THROUGH, DataBufferOffset) == pass_through::narrow::kDataBufferOffset);
static_assert(offsetof(SCSI_PASS_THROUGH, SenseInfoOffset) == pass_through::narrow::kSenseInfoOffset);
static_assert(offsetof(SCSI_PASS_THROUGH, Cdb) == pass_through::narrow::kCdb);
static_assert(sizeof(SCSI_PASS_THROUGH{}.Cdb) == pass_through::kCdbBytes);
static_assert(sizeof(SCSI_PASS_THROUGH) == pass_through::narrow::kRecordBytes);
static_assert(SCSI_IOCTL_DATA_IN == 1 && SCSI_IOCTL_DATA_OUT == 0);

// SRB_IO_CONTROL ahead of a miniport request.
static_assert(offsetof(SRB_IO_CONTROL, HeaderLength) == srb_io_control::kHeaderLength);
static_assert(offsetof(SRB_IO_CONTROL, Signature) == srb_io_control::kSignature);
static_assert(sizeof(SRB_IO_CONTROL{}.Signature) == sizeof srb_io_control::kDiskSignature);
static_assert(offsetof(SRB_IO_CONTROL, Timeout) == srb_io_control::kTimeout);
static_assert(offsetof(SRB_IO_CONTROL, ControlCode) == srb_io_control::kControlCode);
static_assert(offsetof(SRB_IO_CONTROL, ReturnCode) == srb_io_control::kReturnCode);
static_assert(offsetof(SRB_IO_CONTROL, Length) == srb_io_control::kLength);
static_assert(sizeof(SRB_IO_CONTROL) == srb_io_control::kBytes);

// The error codes the disk code tells apart.
static_assert(os::kErrorInvalidFunction == ERROR_INVALID_FUNCTION && os::kErrorWriteProtect == ERROR_WRITE_PROTECT);
static_assert(os::kErrorNotReady == ERROR_NOT_READY && os::kErrorCrc == ERROR_CRC);
static_assert(os::kErrorSectorNotFound == ERROR_SECTOR_NOT_FOUND && os::kErrorGenFailure == ERROR_GEN_FAILURE);
static_assert(os::kErrorNotSupported == ERROR_NOT_SUPPORTED && os::kErrorIoDevice == ERROR_IO_DEVICE);

namespace {
// The request as the storage driver reads it: through the system's structures.
const DRIVE_LAYOUT_INFORMATION& AsLayout(const std::vector<std::uint8_t>& bytes, std::vector<DWORDLONG>& aligned) {
  aligned.assign(bytes.size() / sizeof(DWORDLONG) + 1, 0);
  std::memcpy(aligned.data(), bytes.data(), bytes.size());
  return *reinterpret_cast<const DRIVE_LAYOUT_INFORMATION*>(aligned.data());
}

void PutEntry(std::vector<std::uint8_t>& table, int index, std::uint8_t boot, std::uint8_t type, std::uint32_t start,
              std::uint32_t count) {
  std::uint8_t* e = table.data() + index * mbr::kEntryBytes;
  e[mbr::kBootIndicator] = boot;
  e[mbr::kType] = type;
  std::memcpy(e + mbr::kStartLba, &start, 4);
  std::memcpy(e + mbr::kSectorCount, &count, 4);
}

TEST(DiskLayouts, TheDriveLayoutRequestReadsBackThroughTheSystemsStructure) {
  std::vector<std::uint8_t> table(mbr::kTableBytes, 0);
  PutEntry(table, 0, 0x80, 0x07, 2048, 409600);
  PutEntry(table, 1, 0x00, 0x0F, 411648, 0x80000000u);  // extended; length past 2^32 sectors' bytes
  PutEntry(table, 3, 0x00, 0x0C, 3000000, 1000);
  const std::vector<std::uint8_t> request = BuildDriveLayoutRequest(0x12345678, table, 4, 4096);
  ASSERT_EQ(request.size(), offsetof(DRIVE_LAYOUT_INFORMATION, PartitionEntry) + 4 * sizeof(PARTITION_INFORMATION));
  std::vector<DWORDLONG> aligned;
  const DRIVE_LAYOUT_INFORMATION& layout = AsLayout(request, aligned);
  EXPECT_EQ(layout.PartitionCount, 4u);
  EXPECT_EQ(layout.Signature, 0x12345678u);
  struct Expected {
    LONGLONG start, length;
    DWORD hidden, number;
    BYTE type;
    bool boot, recognized;
  } const expected[] = {
      {2048LL * 4096, 409600LL * 4096, 2048, 1, 0x07, true, true},
      {411648LL * 4096, 0x80000000LL * 4096, 411648, 0, 0x0F, false, false},
      {0, 0, 0, 0, 0, false, false},
      {3000000LL * 4096, 1000LL * 4096, 3000000, 2, 0x0C, false, true},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const PARTITION_INFORMATION& p = layout.PartitionEntry[i];
    EXPECT_EQ(p.StartingOffset.QuadPart, expected[i].start);
    EXPECT_EQ(p.PartitionLength.QuadPart, expected[i].length);
    EXPECT_EQ(p.HiddenSectors, expected[i].hidden);
    EXPECT_EQ(p.PartitionNumber, expected[i].number);
    EXPECT_EQ(p.PartitionType, expected[i].type);
    EXPECT_EQ(p.BootIndicator != 0, expected[i].boot);
    EXPECT_EQ(p.RecognizedPartition != 0, expected[i].recognized);
    EXPECT_TRUE(p.RewritePartition);
  }
}

TEST(DiskLayouts, ADescriptorTheSystemsStructureFilledReadsAsItSays) {
  // The descriptor with its texts behind it, as a storage driver answers.
  std::vector<DWORD> aligned(32, 0);
  auto* d = reinterpret_cast<STORAGE_DEVICE_DESCRIPTOR*>(aligned.data());
  auto* bytes = reinterpret_cast<char*>(aligned.data());
  const DWORD vendor = sizeof(STORAGE_DEVICE_DESCRIPTOR), product = vendor + 9, revision = product + 17;
  std::memcpy(bytes + vendor, "Kestovar", 9);
  std::memcpy(bytes + product, "Bay A           ", 17);
  std::memcpy(bytes + revision, "1.00", 5);
  d->Version = sizeof(STORAGE_DEVICE_DESCRIPTOR);
  d->Size = revision + 5;
  d->RemovableMedia = TRUE;
  d->VendorIdOffset = vendor;
  d->ProductIdOffset = product;
  d->ProductRevisionOffset = revision;
  d->BusType = BusTypeUsb;
  clDescriptorFacts facts;
  ASSERT_TRUE(ReadDeviceDescriptor(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes), d->Size), facts));
  EXPECT_TRUE(facts.removableMedia);
  EXPECT_EQ(facts.busType, static_cast<std::uint32_t>(BusTypeUsb));
  EXPECT_EQ(facts.vendor, "Kestovar");
  EXPECT_EQ(facts.product, "Bay A           ");
  EXPECT_EQ(facts.revision, "1.00");
}
}  // namespace
