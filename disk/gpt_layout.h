#pragma once
// GPT header layout (values little-endian).
#include <cstddef>
#include <cstdint>

namespace gpt {
constexpr std::size_t kSignature = 0;           // 8 bytes "EFI PART"
constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kRevision = 8;            // u32
constexpr std::size_t kHeaderSize = 12;         // u32, bytes covered by the header CRC
constexpr std::size_t kHeaderCrc = 16;          // u32, computed with this field zero
constexpr std::size_t kReserved = 20;           // u32, must be 0
constexpr std::size_t kMyLba = 24;              // u64
constexpr std::size_t kAlternateLba = 32;       // u64
constexpr std::size_t kFirstUsableLba = 40;     // u64
constexpr std::size_t kLastUsableLba = 48;      // u64
constexpr std::size_t kDiskGuid = 56;           // 16 bytes
constexpr std::size_t kDiskGuidBytes = 16;
constexpr std::size_t kEntryArrayLba = 72;      // u64
constexpr std::size_t kEntryCount = 80;         // u32
constexpr std::size_t kEntrySize = 84;          // u32
constexpr std::size_t kEntryArrayCrc = 88;      // u32

constexpr std::uint32_t kMinHeaderSize = 92;
// A header never spans more than one 512-byte sector.
constexpr std::uint32_t kMaxHeaderSize = 512;
constexpr char kSignatureText[kSignatureBytes + 1] = "EFI PART";
}  // namespace gpt
