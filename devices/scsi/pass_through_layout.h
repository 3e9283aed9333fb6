#pragma once
// SCSI_PASS_THROUGH in the two records a 32-bit program may have to send: its own, and
// the one of 64-bit Windows (pointer-sized DataBufferOffset), each followed by the sense
// bytes and the data.
#include <cstddef>

namespace pass_through {
// Fields both records share.
constexpr std::size_t kLength = 0;              // u16, the record's size
constexpr std::size_t kScsiStatus = 2;          // u8, answered
constexpr std::size_t kPathId = 3;              // u8
constexpr std::size_t kTargetId = 4;            // u8
constexpr std::size_t kLun = 5;                 // u8
constexpr std::size_t kCdbLength = 6;           // u8
constexpr std::size_t kSenseInfoLength = 7;     // u8
constexpr std::size_t kDataIn = 8;              // u8, 1 = data in, 0 = data out
constexpr std::size_t kDataTransferLength = 12; // u32, asked; answered: moved
constexpr std::size_t kTimeOutValue = 16;       // u32, seconds
constexpr std::size_t kCdbBytes = 16;
constexpr std::size_t kSenseBytes = 24;
constexpr unsigned kTimeOutSeconds = 10;

// The 32-bit record.
namespace narrow {
constexpr std::size_t kRecordBytes = 44;
constexpr std::size_t kDataBufferOffset = 20;  // u32
constexpr std::size_t kSenseInfoOffset = 24;   // u32
constexpr std::size_t kCdb = 28;
constexpr std::size_t kSense = 48;
constexpr std::size_t kData = 80;              // the header area
}  // namespace narrow

// The 64-bit record.
namespace wide {
constexpr std::size_t kRecordBytes = 56;
constexpr std::size_t kDataBufferOffset = 24;  // u64
constexpr std::size_t kSenseInfoOffset = 32;   // u32
constexpr std::size_t kCdb = 36;
constexpr std::size_t kSense = 56;
constexpr std::size_t kData = 88;              // the header area
}  // namespace wide
}  // namespace pass_through
