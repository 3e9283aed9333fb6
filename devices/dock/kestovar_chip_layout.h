#pragma once
// The bridge chip's vendor commands: 12-byte CDBs, every byte not named here 0.
#include <cstddef>
#include <cstdint>

namespace chipcmd {
constexpr std::uint32_t kCdbBytes = 12;
// Chip-info query: E0 F4 E7, data in.
constexpr std::uint8_t kChipInfo[3] = {0xE0, 0xF4, 0xE7};
constexpr std::uint32_t kChipInfoBytes = 12;       // identification
constexpr std::uint32_t kCapabilityBytes = 16;     // capability query: exactly 16 back
constexpr std::size_t kChipInfoTag0 = 0;           // the answer begins F4 E7
constexpr std::size_t kChipInfoVariant = 4;        // two characters
constexpr std::size_t kChipInfoText = 8;           // the part number as text
constexpr std::size_t kCapabilityMark = 15;        // "X" when the chip copies between bays
// Register read: DF 10, length at 3 (BE u16), address at 6 (BE u16), FD at 11.
constexpr std::uint8_t kRegisterRead0 = 0xDF;
constexpr std::uint8_t kRegisterRead1 = 0x10;
constexpr std::size_t kRegisterLength = 3;
constexpr std::size_t kRegisterAddress = 6;
constexpr std::size_t kRegisterTail = 11;
constexpr std::uint8_t kRegisterTailValue = 0xFD;
constexpr std::uint16_t kRevisionRegister = 0x720B;
constexpr std::uint8_t kRevisionJm338 = 0xB5;      // first byte at least this
// Port query: FF 04 37 04, 4 bytes in: "J" "M" any port.
constexpr std::uint8_t kPortQuery[4] = {0xFF, 0x04, 0x37, 0x04};
constexpr std::uint32_t kPortAnswerBytes = 4;
constexpr std::size_t kPortAnswerPort = 3;
// Direct copy: FF 04 60|61 port LBA (bits 0-31 LE at 4, bits 32-47 LE at 8); FF 04 62 3C count.
constexpr std::uint8_t kDirect0 = 0xFF;
constexpr std::uint8_t kDirect1 = 0x04;
constexpr std::uint8_t kDirectSource = 0x60;
constexpr std::uint8_t kDirectDestination = 0x61;
constexpr std::uint8_t kDirectStart = 0x62;
constexpr std::uint8_t kDirectStartMark = 0x3C;
constexpr std::size_t kDirectPort = 3;
constexpr std::size_t kDirectLow = 4;   // LE u32
constexpr std::size_t kDirectHigh = 8;  // LE u16
// At most this many bytes per command triple.
constexpr std::uint64_t kDirectPieceBytes = 0x3200000;
// INQUIRY: the chip tag and the vendor text.
constexpr std::uint16_t kInquiryBytes = 40;
constexpr std::size_t kInquiryVendor = 8;
constexpr std::size_t kInquiryTag = 36;
constexpr std::size_t kInquiryTagBytes = 4;
}  // namespace chipcmd
