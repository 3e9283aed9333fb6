#pragma once
// Command descriptor blocks: operation codes, lengths and the big-endian fields.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/byte_order.h"

namespace cdb {
constexpr std::uint8_t kTestUnitReady = 0x00;
constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kModeSense6 = 0x1A;
constexpr std::uint8_t kReadCapacity10 = 0x25;
constexpr std::uint8_t kRead10 = 0x28;
constexpr std::uint8_t kGetConfiguration = 0x46;
constexpr std::uint8_t kModeSense10 = 0x5A;
constexpr std::size_t kLength6 = 6;
constexpr std::size_t kLength10 = 10;
constexpr std::size_t kMaxLength = 16;
constexpr unsigned kLunShift = 5;  // byte 1 holds the LUN in its top three bits

// READ CAPACITY(10) data.
constexpr std::size_t kCapacityLastLba = 0;      // BE u32
constexpr std::size_t kCapacityBlockLength = 4;  // BE u32
constexpr std::size_t kCapacityBytes = 8;
// The last LBA of a device too large for the 10-byte command.
constexpr std::uint32_t kCapacityTooLarge = 0xFFFFFFFF;
// GET CONFIGURATION: bytes of the answer after its own length field.
constexpr std::size_t kConfigurationDataLength = 0;  // BE u32
}  // namespace cdb

