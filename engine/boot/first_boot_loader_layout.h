#pragma once
// The first-boot loader image as installed in sector 0 of a cloned disk (real-mode code,
// loaded by the BIOS at 0000:7C00). Values little-endian.
#include <cstddef>
#include <cstdint>

namespace boot_loader {
constexpr std::size_t kImageBytes = 236;
constexpr std::size_t kJump = 0;             // short jump to kMainCode, then a no-operation
constexpr std::size_t kSignature = 3;        // 8 bytes "TAVKLOAD"
constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kSavedMbrLba = 11;     // u8, sector holding the saved real MBR
constexpr std::size_t kMainCode = 12;        // 128 bytes
constexpr std::size_t kRestartPointer = 140; // u16 offset, u16 segment: 0000:FFFF
constexpr std::size_t kAddressPacket = 144;  // 16 bytes, extended-disk address packet
constexpr std::size_t kReadRoutine = 160;    // 38 bytes, interrupt 13h function 42h
constexpr std::size_t kWriteRoutine = 198;   // 38 bytes, interrupt 13h function 43h

inline constexpr char kSignatureText[kSignatureBytes + 1] = "TAVKLOAD";
}  // namespace boot_loader
