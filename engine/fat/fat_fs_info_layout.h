#pragma once
// The FAT32 FSInfo sector: hints on free clusters, kept in the reserved area. Byte
// offsets within the sector, little-endian.
#include <cstddef>
#include <cstdint>

namespace fsinfo {
constexpr std::size_t kLeadSignature = 0;       // u32, "RRaA"
constexpr std::size_t kStructSignature = 484;   // u32, "rrAa"
constexpr std::size_t kFreeCount = 488;         // u32, kUnknown when not known
constexpr std::size_t kNextFree = 492;          // u32, kUnknown when not known
constexpr std::size_t kTrailSignature = 508;    // u32
constexpr std::size_t kBytes = 512;

constexpr std::uint32_t kLeadValue = 0x41615252;    // "RRaA"
constexpr std::uint32_t kStructValue = 0x61417272;  // "rrAa"
constexpr std::uint32_t kTrailValue = 0xAA550000;   // 00 00 55 AA
constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
}  // namespace fsinfo
