#pragma once
// A FAT directory entry: 32 bytes, either a short (8.3) entry or one piece of a long
// name. Byte offsets within the entry, little-endian.
#include <cstddef>
#include <cstdint>

namespace fatdir {
constexpr std::size_t kEntryBytes = 32;

// Short entry.
constexpr std::size_t kName = 0;              // 8 chars, space padded; byte 0 also marks free entries
constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kExtension = 8;         // 3 chars, space padded
constexpr std::size_t kExtensionBytes = 3;
constexpr std::size_t kAttributes = 11;       // u8
constexpr std::size_t kCaseFlags = 12;        // u8, which parts of the 8.3 name show in lower case
constexpr std::size_t kFirstClusterHigh = 20; // u16; FAT32 only (FAT12/16 keep other data there)
constexpr std::size_t kFirstClusterLow = 26;  // u16
constexpr std::size_t kSize = 28;             // u32, bytes; 0 for directories

// Long-name entry.
constexpr std::size_t kOrdinal = 0;           // u8: piece number from 1, kLastPiece on the name's last
constexpr std::size_t kChars1 = 1;            // 5 UTF-16 chars
constexpr std::size_t kChars1Count = 5;
constexpr std::size_t kChars2 = 14;           // 6 UTF-16 chars
constexpr std::size_t kChars2Count = 6;
constexpr std::size_t kChars3 = 28;           // 2 UTF-16 chars
constexpr std::size_t kChars3Count = 2;
constexpr std::size_t kPieceType = 12;        // u8, 0 for a name piece
constexpr std::size_t kPieceChecksum = 13;    // u8, ShortNameChecksum of the short entry named
constexpr std::size_t kPieceFirstCluster = 26;  // u16, always 0
constexpr std::size_t kCharsPerPiece = 13;

// Byte 0.
constexpr std::uint8_t kEndOfDirectory = 0x00;  // this and every later entry are free
constexpr std::uint8_t kDeleted = 0xE5;
constexpr std::uint8_t kKanjiE5 = 0x05;         // a short name whose first character is 0xE5
constexpr std::uint8_t kLastPiece = 0x40;
constexpr std::uint8_t kOrdinalMask = 0x3F;

// Attributes.
constexpr std::uint8_t kAttrVolumeLabel = 0x08;
constexpr std::uint8_t kAttrDirectory = 0x10;
constexpr std::uint8_t kAttrLongName = 0x0F;    // read-only, hidden, system and label together

// Case flags.
constexpr std::uint8_t kLowerBase = 0x08;
constexpr std::uint8_t kLowerExtension = 0x10;

constexpr std::size_t kShortNameBytes = kNameBytes + kExtensionBytes;

// The names of a directory's first two entries, as 8 bytes of kName.
constexpr char kDotName[] = ".       ";
constexpr char kDotDotName[] = "..      ";
}  // namespace fatdir
