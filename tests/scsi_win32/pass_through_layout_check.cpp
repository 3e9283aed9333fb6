// The pass-through and IDENTIFY records the device layer lays out by hand, and the access
// bits of the control codes it sends, against the system's own headers. Compiled for the
// 32-bit program (where SCSI_PASS_THROUGH is the 44-byte record) and, as a syntax check,
// for 64-bit Windows (where it is the 56-byte record a proxy driver may want from us).
#include <cstddef>
#include <cstdint>

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include "devices/nt/proxy_driver.h"
#include "devices/scsi/ata_layout.h"
#include "devices/scsi/pass_through_layout.h"
#include "os/device_io.h"

namespace {
namespace pt = pass_through;

// Every field the device layer writes or reads, at the header's offset.
#define KV_CHECK_PASS_THROUGH(Record, layout)                                  \
  static_assert(sizeof(Record) == pt::layout::kRecordBytes);                   \
  static_assert(offsetof(Record, Length) == pt::kLength);                      \
  static_assert(offsetof(Record, ScsiStatus) == pt::kScsiStatus);              \
  static_assert(offsetof(Record, PathId) == pt::kPathId);                      \
  static_assert(offsetof(Record, TargetId) == pt::kTargetId);                  \
  static_assert(offsetof(Record, Lun) == pt::kLun);                            \
  static_assert(offsetof(Record, CdbLength) == pt::kCdbLength);                \
  static_assert(offsetof(Record, SenseInfoLength) == pt::kSenseInfoLength);    \
  static_assert(offsetof(Record, DataIn) == pt::kDataIn);                      \
  static_assert(offsetof(Record, DataTransferLength) == pt::kDataTransferLength); \
  static_assert(offsetof(Record, TimeOutValue) == pt::kTimeOutValue);          \
  static_assert(offsetof(Record, DataBufferOffset) == pt::layout::kDataBufferOffset); \
  static_assert(offsetof(Record, SenseInfoOffset) == pt::layout::kSenseInfoOffset); \
  static_assert(offsetof(Record, Cdb) == pt::layout::kCdb);                    \
  static_assert(sizeof(Record::Cdb) == pt::kCdbBytes);                         \
  static_assert(pt::layout::kSense >= pt::layout::kRecordBytes);               \
  static_assert(pt::layout::kData >= pt::layout::kSense + pt::kSenseBytes);    \
  static_assert(pt::layout::kData % alignof(Record) == 0)

#if defined(_WIN64)
KV_CHECK_PASS_THROUGH(SCSI_PASS_THROUGH, wide);
KV_CHECK_PASS_THROUGH(SCSI_PASS_THROUGH32, narrow);
static_assert(sizeof(SCSI_PASS_THROUGH::DataBufferOffset) == 8);
#else
KV_CHECK_PASS_THROUGH(SCSI_PASS_THROUGH, narrow);
static_assert(sizeof(SCSI_PASS_THROUGH::DataBufferOffset) == 4);
#endif
static_assert(SCSI_IOCTL_DATA_IN == 1 && SCSI_IOCTL_DATA_OUT == 0);

// SENDCMDINPARAMS: the fixed part before its one-byte buffer, and the registers.
namespace in = send_cmd_in;
static_assert(sizeof(SENDCMDINPARAMS) - 1 == in::kBytes);
static_assert(offsetof(SENDCMDINPARAMS, bBuffer) == in::kBytes);
static_assert(offsetof(SENDCMDINPARAMS, cBufferSize) == in::kBufferSize);
constexpr std::size_t kRegs = offsetof(SENDCMDINPARAMS, irDriveRegs);
static_assert(kRegs + offsetof(IDEREGS, bFeaturesReg) == in::kFeaturesReg);
static_assert(kRegs + offsetof(IDEREGS, bSectorCountReg) == in::kSectorCountReg);
static_assert(kRegs + offsetof(IDEREGS, bSectorNumberReg) == in::kSectorNumberReg);
static_assert(kRegs + offsetof(IDEREGS, bCylLowReg) == in::kCylLowReg);
static_assert(kRegs + offsetof(IDEREGS, bCylHighReg) == in::kCylHighReg);
static_assert(kRegs + offsetof(IDEREGS, bDriveHeadReg) == in::kDriveHeadReg);
static_assert(kRegs + offsetof(IDEREGS, bCommandReg) == in::kCommandReg);
static_assert(offsetof(SENDCMDINPARAMS, bDriveNumber) == in::kDriveNumber);
static_assert(IDENTIFY_BUFFER_SIZE == in::kIdentifyBufferSize);
static_assert(ID_CMD == in::kIdentifyDevice);

// SENDCMDOUTPARAMS: the block follows cBufferSize and DRIVERSTATUS.
static_assert(sizeof(SENDCMDOUTPARAMS) - 1 == send_cmd_out::kData);
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) == send_cmd_out::kData);
static_assert(send_cmd_out::kBytes == sizeof(SENDCMDOUTPARAMS) - 1 + IDENTIFY_BUFFER_SIZE);

// SRB_IO_CONTROL ahead of the miniport's request.
namespace srb = srb_io_control;
static_assert(sizeof(SRB_IO_CONTROL) == srb::kBytes);
static_assert(offsetof(SRB_IO_CONTROL, HeaderLength) == srb::kHeaderLength);
static_assert(offsetof(SRB_IO_CONTROL, Signature) == srb::kSignature);
static_assert(sizeof(SRB_IO_CONTROL::Signature) == sizeof srb::kDiskSignature);
static_assert(offsetof(SRB_IO_CONTROL, Timeout) == srb::kTimeout);
static_assert(offsetof(SRB_IO_CONTROL, ControlCode) == srb::kControlCode);
static_assert(offsetof(SRB_IO_CONTROL, ReturnCode) == srb::kReturnCode);
static_assert(offsetof(SRB_IO_CONTROL, Length) == srb::kLength);

// The access bits: the read-only handle of an optical drive may still send the queries
// of any access, never the pass-through request.
static_assert(os::kFileReadAccess == FILE_READ_ACCESS && os::kFileWriteAccess == FILE_WRITE_ACCESS);
static_assert(os::ControlCodeAccess(CTL_CODE(0x2D, 0x123, METHOD_BUFFERED, FILE_ANY_ACCESS)) == FILE_ANY_ACCESS);
static_assert(os::ControlCodeAccess(CTL_CODE(0x2D, 0x123, METHOD_NEITHER, FILE_READ_ACCESS)) == FILE_READ_ACCESS);
static_assert(os::ControlCodeAccess(CTL_CODE(0xFFFF, 0xFFF, METHOD_NEITHER, FILE_WRITE_ACCESS)) == FILE_WRITE_ACCESS);
constexpr std::uint32_t kReadWrite = FILE_READ_ACCESS | FILE_WRITE_ACCESS;
static_assert(os::ControlCodeAccess(IOCTL_SCSI_PASS_THROUGH) == kReadWrite);
static_assert(os::ControlCodeAccess(os::kIoctlScsiPassThrough) == kReadWrite);
static_assert(os::ControlCodeAccess(os::kIoctlScsiMiniport) == kReadWrite);
static_assert(os::ControlCodeAccess(os::kSmartRcvDriveData) == kReadWrite);
static_assert(os::ControlCodeAccess(os::kIoctlDiskSetDriveLayout) == kReadWrite);
static_assert(os::ControlCodeAccess(os::kIoctlDiskGetLengthInfo) == FILE_READ_ACCESS);
static_assert(os::ControlCodeAccess(os::kIoctlStorageGetDeviceNumber) == FILE_ANY_ACCESS);
static_assert(os::ControlCodeAccess(os::kIoctlStorageQueryProperty) == FILE_ANY_ACCESS);
static_assert(os::ControlCodeAccess(os::kIoctlScsiGetAddress) == FILE_ANY_ACCESS);
static_assert(os::ControlCodeAccess(os::kIoctlDiskGetDriveGeometry) == FILE_ANY_ACCESS);
static_assert(os::ControlCodeAccess(os::kIoctlDiskIsWritable) == FILE_ANY_ACCESS);
static_assert(kProxyOpenDeviceCode == CTL_CODE(0x22, 0x810, METHOD_BUFFERED, FILE_ANY_ACCESS));
}  // namespace
