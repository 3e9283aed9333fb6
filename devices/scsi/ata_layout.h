#pragma once
// The records of the ATA IDENTIFY requests (SMART and SCSI miniport) and the fields of
// the IDENTIFY DEVICE block the check reads.
#include <cstddef>
#include <cstdint>

// SENDCMDINPARAMS.
namespace send_cmd_in {
constexpr std::size_t kBufferSize = 0;      // u32 cBufferSize
constexpr std::size_t kFeaturesReg = 4;     // IDEREGS, one byte each
constexpr std::size_t kSectorCountReg = 5;
constexpr std::size_t kSectorNumberReg = 6;
constexpr std::size_t kCylLowReg = 7;
constexpr std::size_t kCylHighReg = 8;
constexpr std::size_t kDriveHeadReg = 9;
constexpr std::size_t kCommandReg = 10;
constexpr std::size_t kDriveNumber = 12;    // u8
// The fixed part, sizeof(SENDCMDINPARAMS) - 1: what is sent, and the least a driver takes.
constexpr std::uint32_t kBytes = 32;
// cBufferSize of an IDENTIFY request (IDENTIFY_BUFFER_SIZE): the block it answers.
constexpr std::uint32_t kIdentifyBufferSize = 512;
constexpr std::uint8_t kDriveHead = 0xA0;
constexpr std::uint8_t kIdentifyDevice = 0xEC;
}  // namespace send_cmd_in

// SENDCMDOUTPARAMS: cBufferSize and DRIVERSTATUS, then the data.
namespace send_cmd_out {
constexpr std::size_t kData = 16;  // sizeof(SENDCMDOUTPARAMS) - 1
// What the output buffer holds: drivers want room for cBufferSize bytes after the header.
constexpr std::uint32_t kBytes = kData + send_cmd_in::kIdentifyBufferSize;
}  // namespace send_cmd_out

// SRB_IO_CONTROL ahead of a miniport request.
namespace srb_io_control {
constexpr std::size_t kHeaderLength = 0;  // u32
constexpr std::size_t kSignature = 4;     // 8 bytes
constexpr std::size_t kTimeout = 12;      // u32, seconds
constexpr std::size_t kControlCode = 16;  // u32
constexpr std::size_t kReturnCode = 20;   // u32
constexpr std::size_t kLength = 24;       // u32, bytes after the header
constexpr std::uint32_t kBytes = 28;
constexpr char kDiskSignature[8] = {'S', 'C', 'S', 'I', 'D', 'I', 'S', 'K'};
constexpr std::uint32_t kTimeoutSeconds = 1000;
constexpr std::uint32_t kIdentifyControlCode = 0x1B0501;  // IOCTL_SCSI_MINIPORT_IDENTIFY
}  // namespace srb_io_control

// IDENTIFY DEVICE block, byte offsets of the ASCII fields.
namespace identify_block {
constexpr std::size_t kBytes = 512;
constexpr std::size_t kSerialFirst = 20;    // words 10 to 19
constexpr std::size_t kSerialEnd = 40;
constexpr std::size_t kFirmwareFirst = 46;  // words 23 to 26
constexpr std::size_t kFirmwareEnd = 54;
constexpr std::size_t kModelFirst = 54;     // words 27 to 46
constexpr std::size_t kModelEnd = 94;
constexpr std::size_t kSignature = 510;     // 0xA5 when byte 511 is the checksum
constexpr std::uint8_t kChecksumValid = 0xA5;
}  // namespace identify_block
