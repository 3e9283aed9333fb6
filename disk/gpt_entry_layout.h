#pragma once
// GPT partition entry layout (values little-endian), and where the clone plan keeps the
// parts of a GPT in a layout's table buffer.
#include <cstddef>
#include <cstdint>

namespace gptentry {
constexpr std::size_t kTypeGuid = 0;     // 16 bytes, all zero for an unused entry
constexpr std::size_t kTypeGuidBytes = 16;
constexpr std::size_t kUniqueGuid = 16;  // 16 bytes
constexpr std::size_t kFirstLba = 32;    // u64
constexpr std::size_t kLastLba = 40;     // u64, inclusive
constexpr std::size_t kAttributes = 48;  // u64
constexpr std::size_t kName = 56;        // 72 bytes UTF-16LE
constexpr std::uint32_t kMinEntrySize = 128;
constexpr std::uint32_t kEntrySizeAlign = 8;
}  // namespace gptentry

namespace gpttable {
constexpr std::size_t kPrimaryHeader = 0;   // 512 bytes: the header sector's first 512 bytes
constexpr std::size_t kBackupHeader = 512;  // 512 bytes
constexpr std::size_t kEntryArray = 1024;   // entry count x entry size bytes
constexpr std::size_t kHeaderBytes = 512;
constexpr std::uint64_t kPrimaryHeaderLba = 1;
constexpr std::uint64_t kEntryArrayLba = 2;
// Larger arrays exist nowhere in practice; the cap keeps a forged count from costing memory.
constexpr std::uint64_t kMaxEntryArrayBytes = 1u << 20;
// The entry array's size must be whole 512-byte units.
constexpr std::uint64_t kEntryArrayUnit = 512;
}  // namespace gpttable
